#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/address/aka_lookup.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/wildcard.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/records/node_record.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "transport/bundles/archiver_jobs.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/packets/packet_header.h"

void retryQueuedPackets(const OutboundContext& out) {
    const ConfigRecord& cfg = out.config;
    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    finishInterruptedHandOvers(out);
    const std::vector<std::string> queued =
        listDirectory(outbound, [](std::string_view n) { return matchFileMask("*.qqq", n); });
    bool first = true;
    for (const std::string& name : queued) {
        if (first) logMessage("Retrying to compress outgoing mailpacket(s)", LOG_OUTBOUND);
        first = false;
        std::string path = outbound + name;
        PacketHeader header{};
        File file;
        if (!file.open(path, kOpenRead) || !file.readFully(&header, sizeof header)) continue;
        static_cast<void>(file.close());  // read only
        // The fields our own writer fills, whatever the variant.
        const FtnAddress origin{header.origZone, header.origNet, header.origNode, header.origPoint};
        const FtnAddress destination{header.destZone, header.destNet, header.destNode, header.destPoint};
        FtnAddress lookup = destination;
        fromFakenet(cfg.akaList, lookup);
        if (!out.findNode) continue;
        // One that fails again keeps its retry name for the next run.
        static_cast<void>(bundlePacket(out, path, origin, destination, out.findNode(lookup)));
    }
    if (out.jobs) out.jobs->finishAll();
    if (!queued.empty()) std::fputc('\n', stdout);
}
