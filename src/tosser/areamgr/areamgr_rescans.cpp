#include "tosser/areamgr/areamgr_rescans.h"

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "config/records/node_record.h"
#include "msgbase/msg/request_journal.h"
#include "platform/file_ops.h"
#include "tosser/areamgr/answer_staging.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/run/command_output.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/rescan_area.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/packets/outbound_packets.h"

bool runRequestedRescans(CommandRun& command, NodeRecord& node, const RequestList& list,
                         const RequestCommands& commands, std::string& reply, std::vector<RescanPacket>& staged) {
    RunContext& run = command.run;
    if (!(node.options & kNodeAllowRescan)) {
        const std::string line = "Node " + formatAddress(node.node) + " is not allowed to rescan the message base.";
        logAreaMgr(line);
        reply += line + "\r";
        return true;
    }
    // Under a working name of their own until the answer commits: a killed run's are removed, not sent.
    PacketHandOver stage = [&command, &staged](LinkEntry& link, const std::string& path) {
        // Closed, it leaves the working name the packet output fills (which takes it for one not handed over).
        std::string committed = packetRetryName(path);
        std::string closed = stagedPath(committed);
        if (!renameNoReplace(path, closed)) return 1;
        stageAnswerFile(command.netmail, std::move(closed), committed);
        staged.push_back({std::move(committed), &link});
        return 0;
    };
    PacketOutput packets = commandPacketOutput(command, command.areas.links, std::move(stage), kStagedExtension);
    SeenByWork work;
    MessageRecord message(run.config.maxMsgSizeKb < kMinMessageSizeKb ? kMinMessageSizeKb : run.config.maxMsgSizeKb);
    RescanContext rescan{command.areas, packets, work, message, command.hudson, command.jam};
    for (const AreaRequest& e : list.entries()) {
        if (e.type != RequestResult::added && e.type != RequestResult::rescan) continue;
        uint16_t count = e.rescanCount != kRescanCountNotGiven ? e.rescanCount : commands.rescanCount;
        if (count == kRescanCountNotGiven) count = run.config.defRescanSize;
        if (e.rescanCount == 0) continue;
        const AreaEntry* area = command.areas.findArea(e.tag);
        // What it could not do is in the reply's report lines.
        if (area)
            static_cast<void>(
                rescanArea(rescan, node, area->areaTag, count == 0 ? kRescanAll : count, &reply, nullptr));
    }
    return closeCommandOutput(command, packets);
}

void bundleRescanPackets(CommandRun& command, std::vector<RescanPacket>& packets) {
    for (RescanPacket& p : packets)
        if (fileSize(p.path) >= 0)  // one that fails keeps its queued name, which the next run retries
            static_cast<void>(
                bundlePacket(*command.outbound, p.path, p.link->ownAddress, p.link->exportAddress, *p.link->node));
    if (!packets.empty()) command.archivers->finishAll();
    packets.clear();
}
