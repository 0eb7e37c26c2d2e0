/*
 * Takes up packets left in the outbound directory under the retry extension and gives them to the
 * bundler again. Nothing is known about them but the file, so both addresses are read back from
 * the packet header.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/aka_lookup.h"
#include "common/field_text.h"
#include "common/logging.h"
#include "common/wildcard.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/node_record.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "transport/bundle_pack.h"

namespace {

// The addresses of a packet header (its first 58 bytes).
constexpr size_t kPacketHeaderBytes = 58;

uint16_t wordAt(const uint8_t* bytes, size_t offset)
{
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

void retryQueuedPackets(const OutboundContext& out)
{
    const ConfigRecord& cfg = out.config;
    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    const std::vector<std::string> queued =
        listDirectory(outbound, [](std::string_view n) { return matchFileMask("*.qqq", n); });
    bool first = true;
    for (const std::string& name : queued) {
        if (first) logMessage("Retrying to compress outgoing mailpacket(s)", LOG_OUTBOUND);
        first = false;
        std::string path = outbound + name;
        uint8_t header[kPacketHeaderBytes];
        File file;
        // A packet that cannot be read, or is shorter than the header, is skipped and stays where
        // it is.
        if (!file.open(path, kOpenRead) || !file.readFully(header, sizeof header)) continue;
        file.close();
        // Each destination word lies two bytes after its origin word.
        const FtnAddress origin{wordAt(header, 46), wordAt(header, 20), wordAt(header, 0), wordAt(header, 50)};
        const FtnAddress destination{wordAt(header, 48), wordAt(header, 22), wordAt(header, 2), wordAt(header, 52)};
        // The lookup runs on a copy, because bundlePacket gets the address as the header has it.
        FtnAddress lookup = destination;
        fromFakenet(cfg.akaList, lookup);
        if (!out.findNode) continue;
        bundlePacket(out, path, origin, destination, out.findNode(lookup));
    }
    if (!queued.empty()) std::fputc('\n', stdout);
}
