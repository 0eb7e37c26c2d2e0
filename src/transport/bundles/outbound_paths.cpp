/*
 * Works out which directories and flow-file names belong to a node, and lists the outbound
 * directories that exist. outboundDirectories finds zone directories beside the outbound by name
 * and point directories inside each one. nodeOutboundDirectory builds the same kind of path from
 * an address, and flowBaseName gives the name that findFlowFile looks up there. Paths are joined
 * by plain concatenation, so directories passed in must end in '/'.
 */
#include "transport/bundles/outbound_paths.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

// One-value formats simply ignore b. The h in the formats cuts each value to 16 bits, and the
// longest result here, "01180005.pnt/", fits well within the buffer.
std::string hexText(const char* format, unsigned a, unsigned b = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// name is base + "." + 3 or 4 hex digits.
bool isZoneDirectoryName(std::string_view name, std::string_view base) {
    // The length test comes first so that name[base.size()] below is within the name. With base
    // "out", "out.002" has 3 + 4 characters and "out.1000" has 3 + 5.
    if (name.size() != base.size() + 4 && name.size() != base.size() + 5) return false;
    if (compareNoCaseN(name, base, base.size()) != 0 || name[base.size()] != '.') return false;
    for (char c : name.substr(base.size() + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isDirectoryItem(const DirectoryItem& item) { return item.statusOk && S_ISDIR(item.status.st_mode); }

void addWithPoints(std::vector<OutboundDirectory>& out, const std::string& dir) {
    out.push_back({dir, false});
    for (const DirectoryItem& item :
         listDirectoryWithStatus(dir, [](std::string_view n) { return matchFileMask("*.pnt", n); }))
        if (isDirectoryItem(item)) out.push_back({dir + item.name + "/", true});
}

}  // namespace

std::vector<OutboundDirectory> outboundDirectories(const std::string& outbound, int* error) {
    std::vector<OutboundDirectory> out;
    addWithPoints(out, outbound);
    const std::string own = withoutTerminator(outbound);
    const std::string ownName(fileNamePart(own));
    const std::string parent(directoryPart(own));
    // The part before the first dot is the common stem; a name without a dot is taken whole, since
    // find then gives npos.
    const std::string base = ownName.substr(0, ownName.find('.'));
    const std::vector<DirectoryItem> zones = listDirectoryWithStatus(
        parent, [&](std::string_view n) { return isZoneDirectoryName(n, base); }, error);
    for (const DirectoryItem& item : zones)
        if (isDirectoryItem(item)) addWithPoints(out, parent + item.name + "/");
    return out;
}

std::optional<std::string> nodeOutboundDirectory(const std::string& outbound, uint16_t mainZone, const FtnAddress& node,
                                                 MissingDirectories missing) {
    std::string dir = outbound;
    if (node.zone != mainZone) {
        // With outbound "/ftn/out/" and main zone 1, node 2:280/5.1 gets "/ftn/out.002/" here and
        // "/ftn/out.002/01180005.pnt/" below. The zone level is made first because the point
        // directory lies inside it.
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
    // The bound keeps the index inside the six letters; status 2 gives 'c'.
    static constexpr char kLetters[] = "fhchdd";
    return outStatus <= 5 ? kLetters[outStatus] : 'f';
}

std::optional<std::string> findFlowFile(const std::string& dir, std::string_view base) {
    const std::string mask = std::string(base) + ".?lo";
    for (const DirectoryItem& item :
         listDirectoryWithStatus(dir, [&](std::string_view n) { return matchWildcard(mask, n); })) {
        // The first plain file in listing order wins; a directory with a matching name is passed
        // over.
        if (item.statusOk && S_ISREG(item.status.st_mode)) return joinPath(dir, item.name);
    }
    return std::nullopt;
}
