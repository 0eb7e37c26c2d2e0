#include "msgbase/msg/request_journal.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"

namespace {

constexpr std::string_view kEndLine = "END";

std::string journalPath(const NetmailDirectory& netmail) {
    return netmail.run.systemDir + std::string(kRequestJournalName);
}

// The staged files take their names, the replies their final names, then the request changes; the journal goes
// once all are done.
bool finish(NetmailDirectory& netmail, const MsgFileMark& request, const std::vector<StagedFile>& staged,
            const std::string& path) {
    bool placed = true;
    for (const StagedFile& s : staged)
        if (applyStagedFile(s) == StagedResult::failed) {
            logPrintf(LOG_ALWAYS, "Can't rename %s to %s: %s", printableText(s.from).c_str(),
                      printableText(s.to).c_str(), std::strerror(errno));
            placed = false;
        }
    const bool named = finishTempMsgs(netmail);
    const bool marked = applyMsgFileMark(netmail, request);
    // Any undone keeps the journal, so that the next run finishes it and the request is not answered again.
    if (!placed || !named || !marked || !deleteFile(path).ok()) return false;
    static_cast<void>(syncDirectoryOf(path));  // a journal the disk brings back is finished again, its steps done
    return true;
}

// The staged files on the disk before the journal names them; false when one cannot be synced.
bool syncStaged(const std::vector<StagedFile>& staged) {
    for (const StagedFile& s : staged)
        if (!syncFileData(s.from) || !syncDirectoryOf(s.from)) return false;
    return true;
}

}  // namespace

void stageAnswerFile(NetmailDirectory& netmail, std::string from, std::string to) {
    std::vector<StagedFile>& staged = netmail.state.stagedFiles;
    std::erase_if(staged, [&](const StagedFile& s) { return s.to == to; });
    const std::optional<FileIdentity> target = fileIdentity(to);
    staged.push_back({std::move(from), std::move(to), target});
}

void discardStagedFiles(NetmailDirectory& netmail) {
    for (const StagedFile& s : netmail.state.stagedFiles) static_cast<void>(deleteFileIfPresent(s.from));
    netmail.state.stagedFiles.clear();
}

bool commitRequestAnswer(NetmailDirectory& netmail, const MsgFileMark& request) {
    const std::string path = journalPath(netmail);
    const std::vector<StagedFile> staged = std::move(netmail.state.stagedFiles);
    netmail.state.stagedFiles.clear();
    std::string text = encodeMsgFileMark(request) + "\n";
    for (const StagedFile& s : staged) text += encodeStagedFile(s) + "\n";
    for (const TempMsgFile& temp : pendingTempMsgFiles(netmail)) text += encodeTempMsgFile(temp) + "\n";
    text += std::string(kEndLine) + "\n";
    AtomicFile file;
    if (!syncStaged(staged) || !file.open(path) || !file.write(text.data(), text.size()) || !file.commit()) {
        logPrintf(LOG_ALWAYS, "Can't write %s: %s", printableText(path).c_str(), std::strerror(errno));
        // A journal in place commits the answer all the same: the next run would apply its mark.
        if (!file.inPlace()) {
            file.discard();
            discardUncommittedTempMsgs(netmail);
            for (const StagedFile& s : staged) static_cast<void>(deleteFileIfPresent(s.from));
            return false;
        }
    }
    static_cast<void>(finish(netmail, request, staged, path));
    return true;
}

bool requestAnswerPending(const NetmailDirectory& netmail) { return fileSize(journalPath(netmail)) >= 0; }

bool finishRequestJournal(NetmailDirectory& netmail) {
    const std::string path = journalPath(netmail);
    if (fileSize(path) < 0) return true;
    const std::string text = readSmallJournal(path);
    MsgFileMark request;
    std::vector<StagedFile> staged;
    std::vector<TempMsgFile> temps;
    bool whole = false, ok = true;
    for (size_t at = 0; at < text.size() && ok && !whole;) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        TempMsgFile temp;
        StagedFile file;
        if (line == kEndLine)
            whole = true;
        else if (line.starts_with("T ") && decodeTempMsgFile(line, temp))
            temps.push_back(std::move(temp));
        else if (line.starts_with("R ") && decodeStagedFile(line, file))
            staged.push_back(std::move(file));
        else
            ok = line.starts_with("M ") && decodeMsgFileMark(line, request);
    }
    if (!whole || !ok || request.path.empty()) {
        // Written whole by a rename: anything else is not ours to act on.
        logPrintf(LOG_ALWAYS, "Removed damaged %s", printableText(path).c_str());
        return deleteFile(path).ok();
    }
    logPrintf(LOG_ALWAYS, "Finishing the answer to request %s of an interrupted run",
              printableText(request.path).c_str());
    for (const TempMsgFile& temp : temps) queueTempMsgFile(netmail, temp);
    return finish(netmail, request, staged, path);
}
