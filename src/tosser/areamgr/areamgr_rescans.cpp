#include "tosser/areamgr/areamgr_rescans.h"

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "config/records/node_record.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/run/command_output.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/rescan_area.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/packets/outbound_packets.h"

void runRequestedRescans(CommandRun& command, NodeRecord& node, const RequestList& list,
                         const RequestCommands& commands, std::string& reply) {
    RunContext& run = command.run;
    if (!(node.options & kNodeAllowRescan)) {
        const std::string line = "Node " + formatAddress(node.node) + " is not allowed to rescan the message base.";
        logAreaMgr(line);
        reply += line + "\r";
        return;
    }
    PacketOutput packets = commandPacketOutput(command, command.areas.links, PacketBundling::workingName);
    SeenByWork work;
    MessageRecord message(run.config.maxMsgSizeKb < kMinMessageSizeKb ? kMinMessageSizeKb : run.config.maxMsgSizeKb);
    RescanContext rescan{command.areas, packets, work, message, command.hudson, command.jam};
    for (const AreaRequest& e : list.entries()) {
        if (e.type != RequestResult::added && e.type != RequestResult::rescan) continue;
        uint16_t count = e.rescanCount != kRescanCountNotGiven ? e.rescanCount : commands.rescanCount;
        if (count == kRescanCountNotGiven) count = run.config.defRescanSize;
        if (e.rescanCount == 0) continue;
        const AreaEntry* area = command.areas.findArea(e.tag);
        if (area) rescanArea(rescan, node, area->areaTag, count == 0 ? kRescanAll : count, &reply, nullptr);
    }
    // The run's error state holds the failure; the node learns its rescan did not go out.
    if (!closeCommandOutput(command, packets)) {
        const std::string line = "Can't write the rescan packets for node " + formatAddress(node.node);
        logAreaMgr(line);
        reply += line + "\r";
    }
}
