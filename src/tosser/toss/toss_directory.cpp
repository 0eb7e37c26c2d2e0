/*
 * Walks the packet directories, tosses the *.pkt files message by message and gathers finished
 * packets into groups that share one commit. tossDirectory picks the files; tossPacket takes one
 * through opening, tossing and flushing, then adds it to the group or rolls back. An error state,
 * a mail bomb or a stop request ends the loops through tossMayContinue. A roll-back reaches to the
 * last commit, so it also covers earlier packets still waiting in the group.
 */
#include "tosser/toss/toss_directory.h"
#include "common/run/error_state.h"
#include "tosser/commit/crash_recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "config/run_context.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/echomail_toss.h"
#include "tosser/toss/hudson_store.h"
#include "tosser/toss/toss_commit.h"
#include "tosser/toss/toss_message.h"
#include "tosser/toss/toss_run.h"
#include "transport/packets/packet_writer.h"

namespace {

struct PacketDirectory {
    std::string path;
    PacketTrust trust = PacketTrust::checked;
};

// A packet that cannot be opened for both reading and writing ends the whole run here, before any
// of its messages is tossed.
void requireAccess(const std::string& path) {
    const int error = openForReadWriteError(path);
    if (error != 0)
        fatalPrintf(kExitResources, "Not sufficient access rights on: %s (\"%s\")", printableText(path).c_str(),
                    std::strerror(error));
}

// Replaces the whole source, so no node, link or password result of the previous packet carries
// over. The reader must have opened the packet first, as info comes from its header.
void takeSource(TossRun& toss, const PacketInfo& info, PacketTrust trust) {
    TossSource& source = toss.source;
    source = TossSource{};
    source.origin = info.origin;
    source.destination = info.destination;
    source.akaIndex = info.akaIndex;
    source.trust = trust;
    source.passwordVerified = info.passwordState == kPasswordVerified;
    source.node = findNode(toss.nodes, info.origin);
    source.links = linksWithAddress(toss.areas.links, info.origin);
}

// Reads and tosses every message; true when the packet was read to its end.
bool tossMessages(TossRun& toss, MessageRecord& message) {
    const uint16_t maxNetMsgs = toss.cfg.maxNetMsgs;
    unsigned number = 0;
    while (tossMayContinue(toss)) {
        // A non-zero result means either the end of the packet or a read error; only readError()
        // tells them apart.
        if (toss.reader->readPackedMessage(message) != 0) return toss.reader->readError() == 0;
        toss.progress.message(++number);
        const ErrorState error = tossMessage(toss, message);
        // Zero turns the limit off. With a limit of 50, the 50th netmail sets mailBomb, and the
        // next tossMayContinue ends the loop.
        if (maxNetMsgs != 0 && toss.packetNetmails >= maxNetMsgs) toss.run.state.mailBomb = 1;
        if (error != ErrorState::none) return false;
    }
    // Stopped before the end was seen, so the packet counts as incomplete.
    return false;
}

// The new name, such as 0001.pkt.mailbomb, no longer matches the *.pkt mask, so later passes leave
// the packet alone.
void renameMailBomb(const TossRun& toss, const std::string& path) {
    const std::string renamed = path + ".mailbomb";
    logPrintf(LOG_ALWAYS, "Max # net msgs per packet exceeded in packet from %s",
              formatAddress(toss.source.origin).c_str());
    if (renameNoReplace(path, renamed))
        logPrintf(LOG_ALWAYS, "Packet %s has been renamed to %s", printableText(path).c_str(),
                  printableText(renamed).c_str());
}

// The packets tossed since the last commit; what fails to commit is rolled back and stops the toss.
void commitGroup(TossRun& toss) {
    if (commitTossedPackets(toss)) return;
    // A store that failed in the commit (gathered JAM messages are written there) keeps its own error state.
    if (toss.run.state.errorState == ErrorState::none)
        toss.run.state.fail(ErrorState::fileValidate, commitJournalPath(toss.run), errno);
    rollBackTossedPacket(toss);
}

void tossPacket(TossRun& toss, const std::string& path, const struct stat& listed, PacketTrust trust) {
    requireAccess(path);
    std::puts("");
    // A packet the reader turns down is left before the source and the group are touched.
    if (toss.reader->openPacket(path, trust, &listed) != kPacketOk) return;
    logPacketStart(toss.products, fileNamePart(path), toss.reader->info());
    takeSource(toss, toss.reader->info(), trust);
    toss.packetNetmails = 0;

    const bool complete = tossMessages(toss, *toss.run.message);
    toss.reader->closePacket();
    // Outbound data is flushed before the packet can join the group; a failure sets the error
    // state, which keeps it out. An earlier error state is not overwritten.
    if (!flushLinkPackets(*toss.output) && toss.run.state.errorState == ErrorState::none)
        toss.run.state.fail(ErrorState::echoPacketWrite, toss.output->outboundDir, errno);
    toss.progress.endPacket();

    // Tested before the read error: a mail bomb also leaves complete false with no error state,
    // and would otherwise be logged as one.
    if (toss.run.state.mailBomb) {
        rollBackTossedPacket(toss);
        renameMailBomb(toss, path);
        return;
    }
    // A packet that could not be read to its end stays for the next run, and nothing of it is committed.
    if (!complete && toss.run.state.errorState == ErrorState::none && !stopRequested()) {
        // Saved first, because logging may change errno.
        const int error = errno;
        logPrintf(LOG_ALWAYS, "Read error in packet %s", printableText(path).c_str());
        toss.run.state.fail(ErrorState::fileValidate, path, error);
    }
    // A stop request that arrives after the last message does not matter here: a packet read to
    // its end still joins the group.
    if (complete && toss.run.state.errorState == ErrorState::none) {
        toss.uncommittedPackets.push_back(path);
        toss.uncommittedBytes += listed.st_size;
        // Whichever limit is reached first triggers the commit. Three packets of 6 MiB add up to
        // 18 MiB, so the third one commits the group long before 128 packets.
        if (toss.uncommittedPackets.size() >= kPacketsPerCommit || toss.uncommittedBytes >= kPacketBytesPerCommit)
            commitGroup(toss);
        return;
    }
    // Reached after an error, or when a stop request cut the packet short.
    rollBackTossedPacket(toss);
}

std::vector<PacketDirectory> packetDirectories(const TossRun& toss, PacketDirectories directories) {
    std::vector<PacketDirectory> dirs;
    const std::string local = toss.run.directory(toss.cfg.localPktPath);
    if (directories == PacketDirectories::localThenInbound && !local.empty())
        dirs.push_back({local, PacketTrust::trusted});
    dirs.push_back({toss.inboundDir, PacketTrust::checked});
    return dirs;
}

}  // namespace

bool tossMayContinue(const TossRun& toss) {
    const RunState& state = toss.run.state;
    return state.errorState == ErrorState::none && state.mailBomb == 0 && !stopRequested();
}

void tossDirectory(TossRun& toss, PacketDirectories directories) {
    for (const PacketDirectory& dir : packetDirectories(toss, directories)) {
        const auto packets =
            listDirectoryWithStatus(dir.path, [](std::string_view name) { return matchFileMask("*.pkt", name); });
        for (const DirectoryItem& item : packets) {
            // Leaves only the inner loop; the state persists, so a following directory stops at
            // its first packet too.
            if (!tossMayContinue(toss)) break;
            if (!item.statusOk || !S_ISREG(item.status.st_mode)) continue;
            // Committing the waiting group first keeps those packets out of reach of a roll-back
            // caused by this one.
            if (!toss.uncommittedPackets.empty() &&
                packetMayFillHudson(toss.command.hudson, toss.areas, toss.cfg, item.status.st_size)) {
                commitGroup(toss);
                // The commit itself may have failed and set the error state.
                if (!tossMayContinue(toss)) break;
            }
            tossPacket(toss, joinPath(dir.path, item.name), item.status, dir.trust);
        }
        commitGroup(toss);  // at the end of each directory
    }
    toss.command.jam.closeAll();
}
