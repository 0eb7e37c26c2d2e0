/*
 * Brings outbound packets, message bases, netmail and duplicate keys back to the last commit that
 * an interrupted run recorded in its journal. recoverCrashedRun folds the journal into one
 * JournalState and passes it through the steps in a fixed order: packets and bases are cut back,
 * the last commit is finished, then the duplicate keys and the MSGID serial are restored. The
 * journal goes only after these steps have succeeded. A failure therefore leaves it for the next
 * start, and each step has to cope with work that an earlier try already did.
 */
#include "tosser/commit/crash_recovery.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <iterator>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "common/text/wildcard.h"
#include "config/run_context.h"
#include "config/startup.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tosser/commit/commit_journal.h"
#include "tosser/commit/packet_disposal.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/run/command_run.h"

namespace {

// The result is always false, so a caller can log a failure and record it in one statement, as in
// ok = cantRecover(path).
bool cantRecover(const std::string& what, int errorNumber) {
    logPrintf(LOG_ALWAYS, "Can't recover %s: %s", printableText(what).c_str(), std::strerror(errorNumber));
    return false;
}

// Reads errno at the moment of the call, so nothing that could change errno may come between the
// failed operation and this.
bool cantRecover(const std::string& what) { return cantRecover(what, errno); }

// False both when the file is gone and when another file now has its name. Callers take either as
// already dealt with, which keeps them from renaming or deleting a newcomer at the same path.
bool sameFile(const JournalFile& file) {
    const auto now = fileIdentity(file.path);
    return now && *now == file.identity;
}

// One packet that fails does not stop the others: the failure is kept in ok and returned at the
// end.
bool recoverPackets(const RunContext& run, const JournalState& state) {
    bool ok = true;
    for (const PacketExtent& packet : state.packets) {
        if (!isRegularFile(packet.path)) continue;  // handed on before the end
        if (endPacketAt(packet.path, packet.length))
            logPrintf(LOG_ALWAYS, "Recovered outbound packet %s (%u bytes)", printableText(packet.path).c_str(),
                      packet.length);
        else
            ok = cantRecover(packet.path);
    }
    // Packets the crashed run created after its last commit hold nothing committed.
    const std::string outbound = run.directory(run.config.outboundPath);
    for (const DirectoryItem& item :
         listDirectoryWithStatus(outbound, [](std::string_view name) { return matchFileMask("????????.tmp", name); })) {
        const std::string path = outbound + item.name;
        // Paths are compared as whole strings, so the journal must spell them with the same
        // outbound prefix as used here. A committed packet spelled otherwise would count as
        // unknown and could be deleted.
        const bool known = std::any_of(state.packets.begin(), state.packets.end(),
                                       [&](const PacketExtent& p) { return p.path == path; });
        // Files older than the run are not its own. With a runStart of 1000, an unknown file
        // modified at 999 stays and one modified at 1000 is removed.
        if (known || !item.statusOk || !S_ISREG(item.status.st_mode) || item.status.st_mtime < state.runStart) continue;
        if (const Status deleted = deleteFile(path))
            logPrintf(LOG_ALWAYS, "Removed uncommitted outbound packet %s", printableText(path).c_str());
        else
            ok = cantRecover(path, deleted.errorNumber());
    }
    // The sync stands before ok so that the removals reach the disk even when some packet failed;
    // the other way round, && would skip it.
    return (outbound.empty() || syncDirectory(outbound)) && ok;
}

bool recoverBases(const HudsonBase& hudson, JamBases& jam, const JournalState& state) {
    bool ok = true;
    for (const JamBaseMark& mark : state.jamBases) {
        std::vector<JamPlannedAppend> ours;
        // The journal mixes the planned appends of all bases. This picks those of the current base
        // and keeps their recorded order.
        std::copy_if(state.jamAppends.begin(), state.jamAppends.end(), std::back_inserter(ours),
                     [&](const JamPlannedAppend& a) { return a.basePath == mark.basePath; });
        const JamCutBackResult result = jamCutBack(jam, mark, ours);
        const std::string base = printableText(mark.basePath);
        if (!result.ok)
            ok = cantRecover(mark.basePath);
        else if (result.othersKept != 0 || result.ownDeleted != 0)
            logPrintf(
                LOG_ALWAYS,
                "JAM base %s was written to after the interrupted run: %" PRIu32 " messages of another program kept%s",
                base.c_str(), result.othersKept,
                result.ownDeleted == 0
                    ? ""
                    : stringPrintf(", %" PRIu32 " uncommitted of ours marked deleted", result.ownDeleted).c_str());
        else
            logPrintf(LOG_ALWAYS, "JAM base %s is at its last commit (%" PRIu32 " messages)", base.c_str(),
                      mark.activeMsgs);
    }
    // Without a recorded commit point the Hudson base is left untouched. It is cut back even if a
    // JAM base failed above.
    if (state.hudson) {
        if (hudsonCutBack(hudson, *state.hudson))
            logPrintf(LOG_ALWAYS, "Hudson base is at its last commit (%u messages)",
                      static_cast<unsigned>(state.hudson->info.totalMsgs));
        else
            ok = cantRecover("the Hudson base");
    }
    return ok;
}

// A commit whose record was written before its netmail got the final names and its packet was disposed of.
// False when some netmail keeps its temporary name: the start would delete it as uncommitted.
bool finishLastCommit(NetmailDirectory& netmail, const JournalCommit& commit) {
    RunContext& run = netmail.run;
    MsgRunState& msgs = netmail.state;
    for (const JournalFile& temp : commit.tempMessages) {
        // A temporary file that is gone or replaced got its final name before the end, so only the
        // remaining ones are queued.
        if (!sameFile(temp)) continue;
        const std::string name(fileNamePart(temp.path));
        // Refills the lists of the run state, because finishTempMsgs is given no list of its own
        // and works from the netmail directory's state.
        MsgEntry entry{msgNumberOf(name, kTempMsgExtension).value_or(0), name, temp.path};
        (temp.personal ? msgs.tempPersonal : msgs.tempNetmail).push_back(std::move(entry));
    }
    const bool anyTemp = !msgs.tempNetmail.empty() || !msgs.tempPersonal.empty();
    // Leaves before any inbound packet is touched. The packets and the journal then both stay, and
    // the next start can try the renaming again.
    if (anyTemp && !finishTempMsgs(netmail)) return false;
    const std::string backup = run.directory(run.config.inboundBackupPath);
    for (const JournalFile& packet : commit.inbound) {
        if (!sameFile(packet)) continue;  // disposed of before the end
        if (packet.imported) {
            logPrintf(LOG_ALWAYS, "Netmail %s was imported", printableText(packet.path).c_str());
            // An early return here loses nothing: at the next try sameFile skips the files already
            // deleted and the loop goes on with the rest.
            if (!deleteFile(packet.path) || !syncDirectoryOf(packet.path)) return cantRecover(packet.path);
            continue;
        }
        logPrintf(LOG_ALWAYS, "Packet %s was committed", printableText(packet.path).c_str());
        disposePacket(packet.path, backup);
    }
    // Also where the killed run disposed of them: its syncs may not have come. The journal stays until the
    // entries are on the disk, else a packet the disk brings back would be tossed again.
    bool synced = true;
    for (const JournalFile& packet : commit.inbound)
        if (const Status status = syncDirectoryOf(packet.path); !status)
            synced = cantRecover(status.path(), status.errorNumber());
    // The loop above syncs the directories the packets left; a moved packet's new entry is in the
    // backup directory, which needs its own sync.
    if (!commit.inbound.empty() && !backup.empty())
        if (const Status status = syncDirectory(backup); !status) synced = cantRecover(backup, status.errorNumber());
    return synced;
}

bool restoreDupKeys(const RunContext& run, const JournalState& state) {
    if (state.dupKeys.empty()) return true;
    DupRun dupes;  // saved and closed here, before the command opens its own
    dupOpen(dupes, run.config, run.systemDir);
    DupDatabase& database = dupes.database;
    if (!database.isOpen()) return true;
    unsigned restored = 0;
    // checkAndAdd returns false for a key that was not yet present, so only the missing ones are
    // counted. If 3 of 5 keys had been saved before the end, 2 are reported, and a repeated
    // recovery adds none twice.
    for (const DupStoredKey& key : state.dupKeys)
        if (!database.checkAndAdd(key.key, key.bucket, key.identity)) ++restored;
    database.snapshot();
    if (!dupSave(dupes)) return cantRecover(database.path());
    if (restored != 0) logPrintf(LOG_ALWAYS, "Restored %u duplicate keys", restored);
    return true;
}

// The crashed run never wrote its serial back; names and MSGIDs it gave out must not come again, also when this
// run ends early too.
bool takeSerial(RunContext& run, uint32_t serial) {
    uint32_t& stored = run.config.lastMsgIdSerial;
    // The signed difference keeps the order right when the serial wraps. With stored 0xFFFFFFFE
    // and serial 3 the difference is 5, so 3 is newer and is taken; with stored 10 and serial 7 it
    // is -3 and the stored one stays.
    if (static_cast<int32_t>(serial - stored) <= 0) return true;
    stored = serial;
    return saveMsgIdSerial(run) || cantRecover(run.configPath);
}

}  // namespace

bool saveMsgIdSerial(const RunContext& run) {
    // A reservation of this run is on the disk already and covers every serial given out.
    if (run.msgIdSerial.reserved && run.serialToKeep() == run.msgIdSerial.reservedUpTo) return true;
    return writeMsgIdSerial(run.configPath, run.serialToKeep());
}

std::string commitJournalPath(const RunContext& run) { return run.systemDir + std::string(kCommitJournalName); }

void recoverCrashedRun(CommandRun& command) {
    RunContext& run = command.run;
    const std::string path = commitJournalPath(run);
    if (!isRegularFile(path)) return;
    const JournalState state = foldJournal(readJournalRecords(path));
    if (state.any) {
        logPrintf(LOG_ALWAYS, "Recovering an interrupted run from %s (%u records)", printableText(path).c_str(),
                  state.records);
        bool ok = recoverPackets(run, state);
        // recoverBases comes first in the expression so that the bases are cut back even after a
        // packet failed. From the next step on, a failure stops the rest: netmail and inbound
        // packets are finished only on top of packets and bases that are in order.
        ok = recoverBases(command.hudson, command.jam, state) && ok;
        if (ok && state.lastCommit) ok = finishLastCommit(command.netmail, *state.lastCommit);
        ok = ok && restoreDupKeys(run, state) && takeSerial(run, state.msgIdSerial);
        if (!ok)
            fatalExit(kExitFileError, "Recovery of the interrupted run failed; it is tried again at the next start");
    }
    // Also reached when the journal held no usable record. A journal that can't be removed ends
    // the program, as the next start would otherwise replay it over newer work.
    if (!removeJournal(path)) fatalPrintf(kExitFileError, "Can't remove %s", printableText(path).c_str());
}
