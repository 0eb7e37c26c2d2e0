/*
 * Makes tossed packets permanent in groups, with a journal that lets the next start complete or
 * undo an interrupted commit. A commit first writes out the data, then appends one record
 * describing it, and only then finishes the Hudson base, outbound packets, temporary netmail and
 * JAM bases and disposes of the inbound packets. A failure before the record is returned to the
 * caller; once the record is or may be in the journal, failing to append it or to commit the
 * Hudson base or outbound packets ends the program. The journal is opened before the first commit
 * and cleared at the end only when nothing is left for the next run.
 */
#include "tosser/toss/toss_commit.h"

#include <cerrno>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/printable_text.h"
#include "config/config_options.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_ops.h"
#include "tosser/commit/commit_journal.h"
#include "tosser/commit/crash_recovery.h"
#include "tosser/commit/packet_disposal.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/toss_run.h"

namespace {

enum class CommitExtent { pending, committed };
// Pending is the state the coming commit will reach, committed the one already reached. No value
// means the Hudson writer is not open.
std::optional<HudsonCommitPoint> hudsonPoint(const HudsonBase& hudson, CommitExtent extent) {
    if (!hudsonWriterOpen(hudson)) return std::nullopt;
    return extent == CommitExtent::pending ? hudsonPendingCommit(hudson) : hudsonCommittedPoint(hudson);
}

// The temporary netmail written since the last commit, with what identifies each file.
bool collectTempMessages(const TossRun& toss, std::vector<JournalFile>& files, FileSyncs& syncs) {
    const MsgRunState& msgs = toss.command.netmail.state;
    for (bool personal : {false, true}) {
        const std::vector<MsgEntry>& list = personal ? msgs.tempPersonal : msgs.tempNetmail;
        for (const MsgEntry& entry : list) {
            // A file whose identity can't be read stops the commit before its record is written.
            // In quick mode the identity is still needed, but the data is not synced.
            const auto identity = fileIdentity(entry.path);
            if (!identity || (toss.commitMode == CommitMode::durable && !syncs.fileData(entry.path))) return false;
            files.push_back({entry.path, *identity, personal});
        }
        // Syncing a file does not secure its name, so durable mode also syncs the directory, once
        // per list and not at all for an empty one.
        const MsgTarget target = personal ? MsgTarget::personal : MsgTarget::netmail;
        if (toss.commitMode == CommitMode::durable && !list.empty() &&
            !syncs.directory(msgTargetDirectory(toss.run, target)))
            return false;
    }
    return true;
}

// Before the record: everything it covers is on the disk.
bool prepareCommit(TossRun& toss, JournalCommit& commit) {
    HudsonBase& hudson = toss.command.hudson;
    // The gathered JAM messages are written before the syncs and the marks that cover them.
    if (!jamFlushAppends(toss.command.jam)) {
        const JamGatherState& failed = toss.command.jam.gathered();
        logPrintf(LOG_ALWAYS, "Can't write JAM message to: %s", failed.failedBase.c_str());
        toss.run.state.fail(ErrorState::jamEchoWrite, failed.failedBase, failed.failedError);
        return false;
    }
    {
        FileSyncs syncs(SyncTiming::batched);
        if (hudsonWriterOpen(hudson) && hudsonPrepareCommit(hudson, syncs) != 0) return false;
        if (syncPackets(*toss.output, syncs) != 0 || !jamSyncAppended(toss.command.jam, syncs)) return false;
        if (!collectTempMessages(toss, commit.tempMessages, syncs)) return false;
        // In durable mode the batched syncs must all have succeeded here, because the record
        // written next promises that this data is on the disk.
        if (toss.commitMode == CommitMode::durable && !syncs.flush()) {
            toss.run.state.fail(ErrorState::fileValidate, syncs.failedFile(), syncs.failedError());
            return false;
        }
    }
    // Taken after the flush and before anything is committed, so the record describes the state
    // the commit is about to reach. The message ID serial travels with it, since the configuration
    // is not saved until endTossJournal.
    commit.hudson = hudsonPoint(hudson, CommitExtent::pending);
    commit.packets = pendingPacketExtents(*toss.output);
    commit.jamBases = jamPendingMarks(toss.command.jam);
    commit.dupKeys = dupKeysSinceSnapshot(toss.command.dupes);
    commit.msgIdSerial = toss.cfg.lastMsgIdSerial;
    return true;
}

// False when one failed (logged).
bool syncDisposalDirectories(const TossRun& toss) {
    // A failure does not end the loop, so each directory that can't be synced is logged.
    bool synced = true;
    for (const auto* field :
         {&toss.cfg.inboundPath, &toss.cfg.localPktPath, &toss.cfg.inboundBackupPath, &toss.cfg.outboundPath}) {
        const std::string dir = toss.run.directory(*field);
        if (dir.empty()) continue;
        if (const Status status = syncDirectory(dir); !status) {
            logPrintf(LOG_ALWAYS, "Can't sync %s: %s", printableText(status.path()).c_str(), status.reason().c_str());
            synced = false;
        }
    }
    return synced;
}

void forgetUncommittedPackets(TossRun& toss) {
    toss.uncommittedPackets.clear();
    toss.uncommittedBytes = 0;
}

}  // namespace

// Needs the Hudson writer already opened, since the first record holds its committed point as the
// state to return to. On failure the JAM tracking is not installed, and the caller must not toss
// under this journal.
bool beginTossJournal(TossRun& toss) {
    toss.commitMode = (toss.cfg.mbOptions & kMbQuickToss) != 0 ? CommitMode::quick : CommitMode::durable;
    toss.output->commitMode = toss.commitMode;
    const std::string path = commitJournalPath(toss.run);
    JournalBegin begin;
    begin.runStart = toss.run.state.startTime;
    begin.hudson = hudsonPoint(toss.command.hudson, CommitExtent::committed);
    begin.packets = pendingPacketExtents(*toss.output);
    begin.msgIdSerial = toss.cfg.lastMsgIdSerial;
    if (!toss.journal.open(path, toss.commitMode) || !toss.journal.append(encodeJournalBegin(begin))) {
        logPrintf(LOG_ALWAYS, "Can't write %s", printableText(path).c_str());
        logMessage(fileFailureDetail(path, toss.journal.error()), LOG_ALWAYS);
        return false;
    }
    // Both callbacks hold a reference to the toss and write to its journal, so tracking has to end
    // before either goes away; endTossJournal stops it first. Planned appends are recorded without
    // a sync of their own.
    jamTrackAppends(
        toss.command.jam, toss.commitMode,
        [&toss](const JamBaseMark& mark) { return toss.journal.append(encodeJournalJamTouch(mark)); },
        [&toss](std::span<const JamPlannedAppend> appends) {
            return toss.journal.append(encodeJournalJamAppends(appends), RecordSync::never);
        });
    return true;
}

bool commitTossedPackets(TossRun& toss) {
    // Nothing tossed means nothing to record, which counts as success.
    if (toss.uncommittedPackets.empty()) return true;
    JournalCommit commit;
    for (const std::string& path : toss.uncommittedPackets) {
        // The identity is taken while the packet still lies in place; the disposal below comes
        // after the record.
        const auto identity = fileIdentity(path);
        if (!identity) return false;
        commit.inbound.push_back({path, *identity, false});
    }
    if (!prepareCommit(toss, commit)) return false;
    // A reference into the list, used in the messages below, so the list must not be cleared
    // before the last of them.
    const std::string& last = toss.uncommittedPackets.back();
    if (!toss.journal.append(encodeJournalCommit(commit))) {
        // A record the next run may still read is a commit to it: nothing of it may be undone now.
        if (toss.journal.failedRecordMayRemain())
            fatalPrintf(kExitFileError, "Can't record the commit of %s; the next start completes or undoes it",
                        printableText(last).c_str());
        return false;
    }

    // Recorded: from here on the packets are committed, by this run or by the recovery of the next.
    HudsonBase& hudson = toss.command.hudson;
    // From here a failure is fatal and not returned as false: the caller could take false as leave
    // to roll back, while the next start would complete the recorded commit.
    if (hudsonWriterOpen(hudson) &&
        hudsonCommitPrepared(hudson, HudsonFiles::temporaryWhenSharing, HudsonInfoSync::atClose) != 0) {
        fatalPrintf(kExitFileError, "Can't complete the commit of %s; it is completed at the next start",
                    printableText(last).c_str());
    }
    if (commitPackets(*toss.output) != 0) {
        fatalPrintf(kExitFileError, "Can't complete the commit of %s; it is completed at the next start",
                    printableText(last).c_str());
    }
    toss.run.state.counters.commitAll();
    // What keeps its temporary name stays listed, and the journal with it (endTossJournal).
    static_cast<void>(finishTempMsgs(toss.command.netmail));
    // The keys up to here are in the record just written; the next commit carries only newer ones.
    dupSnapshot(toss.command.dupes);
    jamCommitAppends(toss.command.jam);
    const std::string backup = toss.run.directory(toss.cfg.inboundBackupPath);
    // Inbound packets go last, after the messages made from them have been committed.
    for (const std::string& path : toss.uncommittedPackets) disposePacket(path, backup);
    forgetUncommittedPackets(toss);
    toss.commitAreaCounters();
    return true;
}

// For a commit that has not been recorded. The inbound packets are not disposed of here; they are
// only dropped from the list of this run.
void rollBackTossedPacket(TossRun& toss) {
    if (!jamRollBackAppends(toss.command.jam)) {
        logMessage("Can't cut the JAM bases back to the last commit", LOG_ALWAYS);
        // Remembered so that endTossJournal keeps the journal, even when the caller reports the
        // toss as complete.
        toss.cutBackFailed = true;
    }
    discardUncommittedTempMsgs(toss.command.netmail);
    forgetUncommittedPackets(toss);
}

void endTossJournal(TossRun& toss, bool complete) {
    // Stopped even when no journal is open, and before the journal is cleared, so no later append
    // calls back into it.
    jamStopTracking(toss.command.jam);
    if (!toss.journal.isOpen()) return;
    // The serial is saved only when the toss is complete and no cut-back failed; if saving fails,
    // the journal, which also holds the serial, stays.
    if (toss.cutBackFailed || (complete && !saveMsgIdSerial(toss.run))) complete = false;
    // A disposal or hand-over that a power loss could undo would bring a packet back without its journal.
    if (complete && toss.commitMode == CommitMode::durable && !syncDisposalDirectories(toss)) complete = false;
    if (!complete) {
        logPrintf(LOG_ALWAYS, "%s stays for the next run", printableText(toss.journal.path()).c_str());
        return;
    }
    if (!toss.journal.clear()) logPrintf(LOG_ALWAYS, "Can't remove %s", printableText(toss.journal.path()).c_str());
}
