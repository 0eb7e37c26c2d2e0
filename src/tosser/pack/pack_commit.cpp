#include "tosser/pack/pack_commit.h"

#include <cerrno>
#include <cstring>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

bool isPackWorkingFile(std::string_view name) {
    return matchFileMask("*" + std::string(kPackWorkingExtension), name) ||
           matchFileMask("*" + std::string(kPackClosedExtension), name);
}

// Goes on after a failed rename, so one blocked packet does not hold up the others; the result is
// then false and the journal is kept.
bool commitPackets(const std::vector<std::string>& packets) {
    bool ok = true;
    for (const std::string& closed : packets) {
        if (fileSize(closed) < 0) continue;  // renamed before
        if (!renameNoReplace(closed, committedPacketName(closed))) {
            logPrintf(LOG_ALWAYS, "ERROR: Cannot rename %s", printableText(closed).c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

std::string packJournalPath(const RunContext& run) { return run.systemDir + std::string(kPackJournalName); }

PackStepCommit commitPackStep(NetmailDirectory& netmail, const PackJournal& journal) {
    RunContext& run = netmail.run;
    bool synced = true;
    for (const std::string& packet : journal.packets) synced = syncFileData(packet).ok() && synced;
    if (!journal.packets.empty()) synced = syncDirectoryOf(journal.packets.front()).ok() && synced;
    const std::string path = packJournalPath(run);
    AtomicFile file;
    const std::string text = encodePackJournal(journal);
    if (!synced || !file.open(path) || !file.write(text.data(), text.size()) || !file.commit()) {
        logPrintf(LOG_ALWAYS, "Can't write %s: %s", printableText(path).c_str(), std::strerror(errno));
        // A journal in place commits the step all the same: the next run would apply its marks, so its
        // packets must stay.
        if (!synced || !file.inPlace()) {
            file.discard();
            // Not committed, under working names: one that stays is removed as uncommitted by the next run.
            for (const std::string& packet : journal.packets) static_cast<void>(deleteFile(packet));
            return PackStepCommit::notCommitted;
        }
    }
    bool renamed = commitPackets(journal.packets);
    if (renamed && !journal.packets.empty()) {
        // Names the disk may lose: the journal stays, for the next run to place the packets again.
        if (const Status synced = syncDirectoryOf(journal.packets.front()); !synced) {
            logPrintf(LOG_ALWAYS, "Can't sync %s: %s", printableText(synced.path()).c_str(), synced.reason().c_str());
            renamed = false;
        }
    }
    bool marked = true;
    for (const MsgFileMark& mark : journal.messages) marked = applyMsgFileMark(netmail, mark) && marked;
    // A rename or a mark that failed is tried again by the next run, which finds the journal.
    if (!renamed || !marked) return PackStepCommit::leftToNextRun;
    // A journal that stays, or that the disk brings back, is finished again by the next run, which finds its
    // steps done.
    if (deleteFile(path)) static_cast<void>(syncDirectoryOf(path));
    return PackStepCommit::done;
}

void recoverPackJournal(NetmailDirectory& netmail) {
    RunContext& run = netmail.run;
    const std::string path = packJournalPath(run);
    bool ok = true;
    if (fileSize(path) >= 0) {
        PackJournal journal;
        if (decodePackJournal(readSmallJournal(path), journal)) {
            logPrintf(LOG_ALWAYS, "Finishing the netmail packing of an interrupted run (%zu messages)",
                      journal.messages.size());
            ok = commitPackets(journal.packets);
            for (const MsgFileMark& mark : journal.messages) ok = applyMsgFileMark(netmail, mark) && ok;
        }
    }
    const std::string outbound = run.directory(run.config.outboundPath);
    if (ok && !outbound.empty()) {
        for (const std::string& name : listDirectory(outbound, isPackWorkingFile)) {
            const std::string packet = outbound + name;
            if (deleteFile(packet))
                logPrintf(LOG_ALWAYS, "Removed uncommitted outbound packet %s", printableText(packet).c_str());
            else
                ok = false;
        }
        ok = syncDirectory(outbound) && ok;
    }
    if (!ok || (fileSize(path) >= 0 && !(deleteFile(path) && syncDirectoryOf(path))))
        fatalPrintf(kExitFileError, "Can't recover the netmail packing of an interrupted run: %s",
                    std::strerror(errno));
}
