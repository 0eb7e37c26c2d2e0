/*
 * Builds directory and file names from the hex forms of a node's address and finds an existing
 * flow file under them. The directory already tells zone and point apart, so the base name holds
 * just net and node, or the point alone.
 */
#include "transport/bundles/outbound_paths.h"

#include <cstdio>
#include <filesystem>

#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

// The h in the formats takes 16 bits of each value; a format with one field leaves b unused.
std::string hexText(const char* format, unsigned a, unsigned b = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::optional<std::string> nodeOutboundDirectory(const std::string& outbound, uint16_t mainZone, const FtnAddress& node,
                                                 MissingDirectories missing) {
    std::string dir = outbound;
    if (node.zone != mainZone) {
        // Outbound "/out/" and zone 2 give "/out.002/". The point directory is nested in this one,
        // so this level has to be made first.
        dir = withoutTerminator(outbound) + hexText(".%03hx", node.zone) + "/";
        if (missing == MissingDirectories::create && !makeDirectory(dir)) return std::nullopt;
    }
    if (node.point != 0) {
        dir += hexText("%04hx%04hx.pnt/", node.net, node.node);
        if (missing == MissingDirectories::create && !makeDirectory(dir)) return std::nullopt;
    }
    return dir;
}

std::string flowBaseName(const FtnAddress& node) {
    if (node.point != 0) return hexText("%08hx", node.point);
    return hexText("%04hx%04hx", node.net, node.node);
}

char flowFlavour(uint8_t outStatus) {
    // Status 5 is the last letter; index 6 would be the string's closing zero.
    static constexpr char kLetters[] = "fhchdd";
    return outStatus <= 5 ? kLetters[outStatus] : 'f';
}

std::optional<std::string> findFlowFile(const std::string& dir, std::string_view base) {
    const std::string mask = std::string(base) + ".?lo";
    for (const DirectoryItem& item :
         listDirectoryWithStatus(dir, [&](std::string_view n) { return matchWildcard(mask, n); })) {
        if (item.statusOk && S_ISREG(item.status.st_mode)) return joinPath(dir, item.name);
    }
    return std::nullopt;
}
