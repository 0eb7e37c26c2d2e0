/*
 * Collects the packet serials already in use in the outbound directories, so that a new packet can
 * avoid them. holds triggers load once; load walks the directories, takes serials from file names
 * and has addMembers search the bundles. addMembers feeds either a ZIP's directory or the whole
 * file, chunk by chunk, to addPacketNames. Everything ends up in one set, where a serial found
 * twice does no harm.
 */
#include "transport/bundles/waiting_packet_names.h"

#include <sys/stat.h>
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text/ascii_case.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "transport/bundles/inbound_bundles.h"
#include "transport/bundles/outbound_paths.h"
#include "transport/bundles/zip/zip_directory.h"

namespace {

constexpr size_t kSerialDigits = 8;
constexpr std::string_view kPacketSuffix = ".pkt";
constexpr size_t kScanChunk = 64 * 1024;

// Takes exactly eight hex digits in either case, which fill the 32 bits without overflow:
// "0000001A" gives 26.
std::optional<uint32_t> serialOf(std::string_view digits) {
    if (digits.size() != kSerialDigits) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        const char lower = toLowerAscii(c);
        int digit = -1;
        if (lower >= '0' && lower <= '9') digit = lower - '0';
        if (lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// Every "xxxxxxxx.pkt" in the bytes: member names stand uncompressed in the headers of every archive format, so
// this finds them without knowing the format. A chance match in compressed data only skips a serial.
void addPacketNames(std::string_view bytes, std::unordered_set<uint32_t>& serials) {
    for (size_t at = bytes.find('.'); at != std::string_view::npos; at = bytes.find('.', at + 1)) {
        // A dot with fewer than eight bytes before it, or without room for the suffix after it,
        // cannot be part of a packet name. The test also keeps at - kSerialDigits from wrapping
        // below zero.
        if (at < kSerialDigits || at + kPacketSuffix.size() > bytes.size()) continue;
        bool suffix = true;
        for (size_t i = 1; i < kPacketSuffix.size(); ++i)
            suffix = suffix && toLowerAscii(bytes[at + i]) == kPacketSuffix[i];
        if (!suffix) continue;
        if (const auto serial = serialOf(bytes.substr(at - kSerialDigits, kSerialDigits))) serials.insert(*serial);
    }
}

void addMembers(const std::string& path, std::unordered_set<uint32_t>& serials) {
    // When a ZIP directory is found, the names are taken from it and the packed data need not be
    // read.
    if (const std::optional<std::string> directory = finishedZipDirectory(path)) {
        addPacketNames(*directory, serials);
        return;
    }
    File file;
    if (!file.open(path, kOpenRead)) return;
    // Chunks overlap by a name's length, so that no name is cut in two.
    constexpr size_t kOverlap = kSerialDigits + kPacketSuffix.size();
    // The spare 12 bytes hold the tail kept from the last round, so a full chunk still fits behind
    // it.
    std::string buffer(kScanChunk + kOverlap, '\0');
    size_t kept = 0;
    for (;;) {
        const ssize_t got = file.read(buffer.data() + kept, kScanChunk);
        // A read error ends the search like the end of the file; serials found so far stay in the
        // set.
        if (got <= 0) break;
        const size_t total = kept + static_cast<size_t>(got);
        addPacketNames(std::string_view(buffer.data(), total), serials);
        kept = std::min(total, kOverlap);
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(total - kept),
                  buffer.begin() + static_cast<std::ptrdiff_t>(total), buffer.begin());
    }
}

}  // namespace

void WaitingPacketNames::load(const std::string& outboundDir) {
    // Set before the reading, so directories that cannot be read are not tried again.
    loaded_ = true;
    for (const OutboundDirectory& dir : outboundDirectories(outboundDir)) {
        for (const DirectoryItem& item : listDirectoryWithStatus(dir.path)) {
            if (!item.statusOk || !S_ISREG(item.status.st_mode)) continue;
            const std::string_view name = item.name;
            const size_t dot = name.find('.');
            if (dot == std::string_view::npos) continue;
            // Any extension counts. A flow file "01180005.flo" therefore also reserves serial
            // 0x01180005, which costs no more than a skipped number.
            if (const auto serial = serialOf(name.substr(0, dot))) serials_.insert(*serial);
            if (isBundleName(name)) addMembers(dir.path + item.name, serials_);
        }
    }
}

bool WaitingPacketNames::holds(const std::string& outboundDir, uint32_t serial) {
    // Later calls answer from the set of the first one, so packets made since then are not in it.
    if (!loaded_) load(outboundDir);
    return serials_.count(serial) != 0;
}
