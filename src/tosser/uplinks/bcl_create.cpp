/*
 * Builds the list of areas a node may have, writes it as a file in the outbound directory and
 * hands that to the bundler. listFor selects the areas and returns their entries as bytes,
 * createBclFile puts a header before them and writes both, and sendAutoBcl repeats this for the
 * nodes that are due. A node's lastBcl moves on only after its file was accepted, so a failed node
 * stays due.
 */
#include "tosser/uplinks/bcl_create.h"

#include <cerrno>

#include "common/address/aka_lookup.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "common/text/string_printf.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tosser/area_requests/area_file_image.h"
#include "tosser/run/command_run.h"
#include "tosser/uplinks/bcl_file.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

std::string listFor(const AreaFileImage& areas, const NodeRecord& node) {
    std::string bytes;
    for (size_t i = 0; i < areas.count(); ++i) {
        const AreaRecord& a = areas.area(i);
        // One shared group bit is enough: masks 0x06 and 0x04 meet in 0x04, while 0x06 and 0x01
        // share nothing and the area is skipped.
        if (!(a.options & kAreaActive) || (a.options & kAreaLocal) || !(a.groupMask & node.groupMask)) continue;
        BclEntry entry;
        entry.flags = kBclWritten;
        if (a.options & kAreaPrivate) entry.flags |= kBclPrivate;
        // A node at level 10 gets an area with write level 20 marked read-only; equal levels leave
        // it writable.
        if (node.writeLevel < a.writeLevel) entry.flags |= kBclReadOnly;
        entry.tag = std::string(a.areaName.view());
        entry.description = std::string(a.comment.view());
        bytes += bclEntryBytes(entry);
    }
    return bytes;
}

}  // namespace

bool createBclFile(CommandRun& command, const FtnAddress& origin, const FtnAddress& destination, NodeRecord& node) {
    RunContext& run = command.run;
    AreaFileImage areas;
    if (!areas.load(run.systemDir, run.config.maxExports)) return false;
    std::string path = joinPath(run.directory(run.config.outboundPath), stringPrintf("%08x.$$$", run.newMsgIdSerial()));
    const BclHeader header =
        makeBclHeader(versionLong(), origin, static_cast<uint32_t>(run.state.startTime), kBclFullList);
    const std::string entries = listFor(areas, node);
    File file;
    if (!file.open(path, kOpenWrite | kOpenCreate | kOpenTruncate)) return false;
    logPrintf(LOG_ALWAYS, "Creating BCL file for node %s: %s", formatAddress(destination).c_str(), path.c_str());
    // The chain stops at the first step that fails, and sync() comes before close() so that the
    // data is flushed before the bundler gets the file.
    const bool written = file.writeFully(&header, sizeof header) && file.writeFully(entries.data(), entries.size()) &&
                         file.sync() && file.close();
    if (!written) {
        run.state.fail(ErrorState::echoPacketWrite, path, file.error() ? file.error() : EIO);
        static_cast<void>(deleteFile(path));  // the failure is reported; what stays is a file no one sends
        return false;
    }
    return bundlePacket(*command.outbound, path, origin, destination, node) == 0;
}

unsigned sendAutoBcl(CommandRun& command) {
    RunContext& run = command.run;
    unsigned sent = 0;
    for (NodeEntry& entry : command.nodes.entries) {
        NodeRecord& node = entry.record;
        if (!(node.options & kNodeActive) || node.autoBclDays == 0) continue;
        // The interval must be exceeded, not just reached: with 7 days, 604800 seconds is not yet
        // due and 604801 is. The signed 64-bit difference also keeps a lastBcl later than
        // startTime from looking overdue.
        if (run.state.startTime - int64_t{node.lastBcl} <= int64_t{node.autoBclDays} * kSecondsPerDay) continue;
        const FtnAddress own =
            akaAddress(run.config.akaList, matchAka(run.config.akaList, node.node, 0), AkaFallBack::mainAddress);
        if (!createBclFile(command, own, node.node, node)) continue;  // due again at the next run
        node.lastBcl = static_cast<uint32_t>(run.state.startTime);
        ++sent;
    }
    return sent;
}
