/*
 * Sets up packet writing for the tosser's commands, which differ in the extension of an unfinished
 * packet and in what happens to a finished one. The overload with a bundling choice picks these
 * two and passes them to the general one.
 */
#include "tosser/run/command_output.h"

#include <cerrno>
#include <utility>

#include "tosser/run/command_run.h"
#include "transport/bundles/bundle_pack.h"

namespace {

PacketHandOver workingNameBundling(const OutboundContext& outbound) {
    // The outbound is captured by reference and must outlive the packet output that holds this
    // function.
    return [&outbound](LinkEntry& link, const std::string& path) {
        std::string packetPath = path;
        return bundlePacket(outbound, packetPath, link.ownAddress, link.exportAddress, *link.node);
    };
}

}  // namespace

PacketOutput commandPacketOutput(CommandRun& command, LinkTable& links, PacketHandOver handOver,
                                 std::string_view tempExtension) {
    RunContext& run = command.run;
    PacketOutput packets(run.config, links, run.msgIdSerial);
    packets.outboundDir = run.directory(run.config.outboundPath);
    packets.inboundDir = run.directory(run.config.inboundPath);
    packets.runStart = run.state.startTime;
    packets.handOver = std::move(handOver);
    packets.tempExtension = tempExtension;
    return packets;
}

PacketOutput commandPacketOutput(CommandRun& command, LinkTable& links, PacketBundling bundling) {
    const OutboundContext& outbound = *command.outbound;
    return commandPacketOutput(
        command, links,
        bundling == PacketBundling::closedName ? bundlerHandOver(outbound) : workingNameBundling(outbound),
        kPacketTempExtension);
}

bool closeCommandOutput(CommandRun& command, PacketOutput& packets) {
    const bool closed = closeAllPackets(packets) == 0;
    // The archivers are waited for even when closing failed, since packets handed over earlier may
    // still be in their hands.
    command.archivers->finishAll();
    if (!closed) command.run.state.fail(ErrorState::closePacketWrite, packets.outboundDir, errno);
    return closed;
}
