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

// The replies get their final names, then the request changes; the journal goes once both are done.
void finish(NetmailDirectory& netmail, const MsgFileMark& request, const std::string& path) {
    const bool named = finishTempMsgs(netmail);
    const bool marked = applyMsgFileMark(netmail, request);
    // Either undone keeps the journal, so that the next run finishes it and the request is not answered again.
    // A journal the disk brings back is finished again, which finds its steps done.
    if (named && marked && deleteFile(path)) static_cast<void>(syncDirectoryOf(path));
}

}  // namespace

bool commitRequestAnswer(NetmailDirectory& netmail, const MsgFileMark& request) {
    const std::string path = journalPath(netmail);
    std::string text = encodeMsgFileMark(request) + "\n";
    for (const TempMsgFile& temp : pendingTempMsgFiles(netmail)) text += encodeTempMsgFile(temp) + "\n";
    text += std::string(kEndLine) + "\n";
    AtomicFile file;
    if (!file.open(path) || !file.write(text.data(), text.size()) || !file.commit()) {
        logPrintf(LOG_ALWAYS, "Can't write %s: %s", printableText(path).c_str(), std::strerror(errno));
        // A journal in place commits the answer all the same: the next run would apply its mark.
        if (!file.inPlace()) {
            file.discard();
            discardUncommittedTempMsgs(netmail);
            return false;
        }
    }
    finish(netmail, request, path);
    return true;
}

void finishRequestJournal(NetmailDirectory& netmail) {
    const std::string path = journalPath(netmail);
    if (fileSize(path) < 0) return;
    const std::string text = readSmallJournal(path);
    MsgFileMark request;
    std::vector<TempMsgFile> temps;
    bool whole = false, ok = true;
    for (size_t at = 0; at < text.size() && ok && !whole;) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        TempMsgFile temp;
        if (line == kEndLine)
            whole = true;
        else if (line.starts_with("T ") && decodeTempMsgFile(line, temp))
            temps.push_back(std::move(temp));
        else
            ok = line.starts_with("M ") && decodeMsgFileMark(line, request);
    }
    if (!whole || !ok || request.path.empty()) {
        // Written whole by a rename: anything else is not ours to act on.
        logPrintf(LOG_ALWAYS, "Removed damaged %s", printableText(path).c_str());
        static_cast<void>(deleteFile(path));  // one that stays is removed so at the next run
        return;
    }
    logPrintf(LOG_ALWAYS, "Finishing the answer to request %s of an interrupted run",
              printableText(request.path).c_str());
    for (const TempMsgFile& temp : temps) queueTempMsgFile(netmail, temp);
    finish(netmail, request, path);
}
