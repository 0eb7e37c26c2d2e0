#include "tosser/import/import_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "common/address/ftn_address.h"
#include "common/message/message_record.h"
#include "common/run/error_state.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/switch_parser.h"
#include "common/text/printable_text.h"
#include "config/config_options.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_write.h"  // MessageSource
#include "msgbase/message_base.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_ops.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/commit/commit_journal.h"
#include "tosser/commit/crash_recovery.h"
#include "tosser/import/import_rules.h"
#include "tosser/run/command_close.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_run.h"
#include "tosser/run/hudson_finish.h"

namespace {

// Readers elsewhere open the attached file by this name: a directory set relative to the system directory is
// given in full.
std::string absoluteInbound(const RunContext& run) {
    const std::string dir = run.directory(run.config.inboundPath);
    return dir.empty() || dir.front() == '/' ? dir : run.systemDir + dir;
}

class ImportRun {
public:
    explicit ImportRun(CommandRun& command)
        : command_(command),
          run_(command.run),
          commitMode_((run_.config.mbOptions & kMbQuickToss) ? CommitMode::quick : CommitMode::durable),
          netmailDir_(run_.directory(run_.config.netmailPath)),
          inboundDir_(absoluteInbound(run_)) {}

    // The committed point before the first message, so that a kill before the first commit is undone.
    bool begin() {
        JournalBegin record;
        record.runStart = run_.state.startTime;
        record.hudson = hudsonCommittedPoint(command_.hudson);
        record.msgIdSerial = run_.config.lastMsgIdSerial;
        const std::string path = commitJournalPath(run_);
        if (journal_.open(path, commitMode_) && journal_.append(encodeJournalBegin(record))) return true;
        logPrintf(LOG_ALWAYS, "Can't write %s", printableText(path).c_str());
        run_.state.fail(ErrorState::fileValidate, path, journal_.error());
        return false;
    }

    void pass() {
        const MsgListing listing = listMsgFiles(netmailDir_, kMsgExtension);
        for (const MsgEntry& entry : listing.entries) {
            if (run_.state.errorState != ErrorState::none) break;
            importOne(entry);
        }
        if (imported_ != 0) std::puts("");
    }

    bool wroteMessages() const { return imported_ != 0; }
    // Before the writer they work on is closed.
    void closeBases() {
        for (auto& [board, handle] : boards_)
            if (handle) static_cast<void>(handle->close());
        boards_.clear();
    }

    // The journal goes once every imported file is gone for good. False while it stays: the base must then not be
    // rewritten, as the next run's recovery goes by the places it recorded.
    bool end() {
        if (!journal_.isOpen()) return true;
        if (keepJournal_ || (imported_ != 0 && commitMode_ == CommitMode::durable && !syncDirectory(netmailDir_))) {
            logPrintf(LOG_ALWAYS, "%s stays for the next run", printableText(journal_.path()).c_str());
            return false;
        }
        if (saveMsgIdSerial(run_) && journal_.clear()) return true;
        logPrintf(LOG_ALWAYS, "Can't remove %s", printableText(journal_.path()).c_str());
        return false;
    }

private:
    void importOne(const MsgEntry& entry) {
        if (readMsg(command_.netmail, entry) != 0) return;
        MessageRecord& message = *run_.message;
        const ImportChoice choice = chooseImport(run_.config, message);
        if (choice.verdict != ImportVerdict::import) return;
        prepareForImport(run_.config, inboundDir_, message);
        const auto identity = fileIdentity(entry.path);
        if (!identity) return;  // gone since the listing
        if (!store(message, choice.board)) return;
        if (!commit(entry, *identity)) return;
        // Committed. A file that cannot be deleted now would be imported again: the run stops there and keeps its
        // journal, whose last record has the next start's recovery delete it.
        if (const Status deleted = deleteFile(entry.path); !deleted) {
            const int error = deleted.errorNumber();
            logPrintf(LOG_ALWAYS, "Can't delete %s: %s", printableText(entry.path).c_str(), std::strerror(error));
            run_.state.fail(ErrorState::fileValidate, entry.path, error);
            keepJournal_ = true;
        }
        logPrintf(LOG_NETIMP, "Importing msg #%u from %s to %s (board #%u)", entry.number,
                  formatAddress(message.origin).c_str(), formatAddress(message.destination).c_str(),
                  unsigned{choice.board});
        ++run_.state.counters.baseNetmail;
        ++imported_;
    }

    // Through the board's handle, opened once for the run on the writer the command keeps open.
    bool store(MessageRecord& message, uint16_t board) {
        std::unique_ptr<MessageBase>& handle = boards_[board];
        BaseStatus status;
        if (!handle) handle = openMessageBase({BaseKind::hudson, {}, board}, command_.areaBases.context(), status);
        uint32_t number = 0;
        message.seenBy.clear();
        message.path.clear();
        if (handle) status = handle->append(message, MessageSource::received, number);
        if (status.ok()) return true;
        run_.state.fail(ErrorState::hudsonEchoWrite, hudsonFailedPath(command_.hudson), status.error());
        return false;
    }

    // The message on the disk, then the record that covers it and the file to delete, then the commit.
    bool commit(const MsgEntry& entry, const FileIdentity& identity) {
        HudsonBase& hudson = command_.hudson;
        {
            FileSyncs syncs(SyncTiming::batched);
            // The journal covers the last file only: the deletion before it is made to last first, or a power loss
            // could bring that netmail back beside its copy in the base.
            const bool durable = commitMode_ == CommitMode::durable;
            if (hudsonPrepareCommit(hudson, syncs) != 0 ||
                (durable && imported_ != 0 && !syncs.directory(netmailDir_)) || (durable && !syncs.flush())) {
                run_.state.fail(ErrorState::fileValidate, hudsonFailedPath(hudson), errno);
                return false;
            }
        }
        JournalCommit record;
        record.inbound.push_back({entry.path, identity, false, true});
        record.hudson = hudsonPendingCommit(hudson);
        record.msgIdSerial = run_.config.lastMsgIdSerial;
        if (!journal_.append(encodeJournalCommit(record))) {
            if (journal_.failedRecordMayRemain())
                fatalPrintf(kExitFileError, "Can't record the import of %s; the next start completes or undoes it",
                            printableText(entry.path).c_str());
            run_.state.fail(ErrorState::fileValidate, journal_.path(), journal_.error());
            return false;
        }
        if (hudsonCommitPrepared(hudson, HudsonFiles::temporaryWhenSharing, HudsonInfoSync::atClose) != 0)
            fatalPrintf(kExitFileError, "Can't complete the import of %s; it is completed at the next start",
                        printableText(entry.path).c_str());
        return true;
    }

    CommandRun& command_;
    RunContext& run_;
    CommitMode commitMode_;
    std::string netmailDir_;
    std::string inboundDir_;
    CommitJournal journal_;
    std::map<uint16_t, std::unique_ptr<MessageBase>> boards_;
    unsigned imported_ = 0;
    bool keepJournal_ = false;
};

}  // namespace

int importCommand(CommandRun& command, int, char**) {
    RunContext& run = command.run;
    RequestHooks hooks(command);
    openCommand(command, (run.switches & switchBit('A')) ? NetmailRequests::skip : NetmailRequests::answer, hooks);
    hudsonOpenWrite(command.hudson, HudsonFiles::temporaryWhenSharing);
    ImportRun import(command);
    if (run.state.errorState == ErrorState::none && import.begin()) {
        std::puts("Importing netmail messages\n");
        import.pass();
    }
    import.closeBases();
    if (!hudsonCloseWrite(command.hudson, HudsonFiles::temporaryWhenSharing)) run.state.hudsonUpdateFailed = 1;
    static_cast<void>(closeCommand(command));  // node activity and the node table; a failed save is logged
    const bool ended = import.end();
    finishHudsonBase(command, HudsonFinishKind::import,
                     ended && import.wroteMessages() ? HudsonNewMessages::written : HudsonNewMessages::none);
    return kExitOk;
}
