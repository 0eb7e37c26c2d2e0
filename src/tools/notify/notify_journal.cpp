/*
 * Keeps a small text file by which the next run can finish a stopped one. Its first line, "K " and
 * the command, names the run; an "R " line names one report and the temporary messages it consists
 * of. The constructor reads the file back and fills the set that sent answers from, record appends
 * a line, and finish deletes the file. A report must be recorded when its temporary files are
 * whole and before they take their numbers, since the constructor places recorded files and
 * deletes the others.
 */
#include "tools/notify/notify_journal.h"

#include <cstdlib>
#include <optional>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/tokens.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_file_marks.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tools/netmail/tools_netmail.h"

namespace {

char letterOf(NotifyReport report) { return report == NotifyReport::nodeStatus ? 'N' : 'A'; }

// One line per command and report; the command's own line breaks would split it.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

struct RecordedReport {
    size_t nodeRecord = 0;
    char report = 0;
    std::vector<std::string> temps;
};

// "R <record> <N|A> <temp>..."; none for anything else.
std::optional<RecordedReport> recordedReport(std::string_view line) {
    // "R 12 N tolkit1.tmp" gives record 12, report N and one name. Repeated blanks are skipped,
    // and a line without names is still accepted.
    if (!line.starts_with("R ")) return std::nullopt;
    std::vector<std::string> words;
    size_t pos = 2;
    while (pos < line.size()) {
        const size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos) words.emplace_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    if (words.size() < 2 || words[1].size() != 1) return std::nullopt;
    RecordedReport recorded{std::strtoul(words[0].c_str(), nullptr, 10), words[1][0], {}};
    recorded.temps.assign(words.begin() + 2, words.end());
    return recorded;
}

}  // namespace

NotifyJournal::NotifyJournal(RunContext& run, const std::string& command)
    : run_(run), path_(run.systemDir + std::string(kNotifyJournalName)) {
    const std::string netmail = run.directory(run.config.netmailPath);
    const std::string key = "K " + oneLine(command);
    const std::string text = readSmallJournal(path_);
    bool sameCommand = false;
    size_t pos = 0;
    // Only whole lines count: a line a stop cut short was never recorded.
    for (size_t end = text.find('\n'); end != std::string::npos; pos = end + 1, end = text.find('\n', pos)) {
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        if (pos == 0) sameCommand = line == key;
        const std::optional<RecordedReport> recorded = recordedReport(line);
        if (!recorded) continue;
        for (const std::string& temp : recorded->temps) {
            const std::string tempPath = joinPath(netmail, temp);
            // A recorded file that is gone has nothing left to place. The name test keeps a line
            // from moving any other file of the directory.
            if (isToolsNetmailTemp(temp) && isRegularFile(tempPath)) (void)placeToolsNetmail(run, tempPath);
        }
        // Reports of a different command are placed too, but do not count as sent for this one.
        if (sameCommand) sent_.insert({recorded->nodeRecord, recorded->report});
    }
    (void)deleteMatching(netmail, isToolsNetmailTemp);  // of reports never recorded: they are sent again
    // The same command keeps its lines, and record appends to them. For another one the file is
    // replaced by the new key alone, which must wait until the recorded files above have been
    // handled.
    if (sameCommand) return;
    if (!replaceFileAtomic(path_, key + "\n")) logPrintf(LOG_ALWAYS, "Can't write %s", printableText(path_).c_str());
}

bool NotifyJournal::sent(size_t nodeRecord, NotifyReport report) const {
    return sent_.count({nodeRecord, letterOf(report)}) != 0;
}

// Writes to the file only; sent_ keeps what the constructor read.
void NotifyJournal::record(size_t nodeRecord, NotifyReport report, const std::vector<std::string>& temps) {
    std::string line = "R " + std::to_string(nodeRecord) + ' ' + letterOf(report);
    // The bare file name is enough, as the constructor joins it to the netmail directory again.
    for (const std::string& temp : temps) line += ' ' + std::string(fileNamePart(temp));
    line += '\n';
    File file;
    // Synced, so the line is on disk before the caller goes on to place the messages. A failure is
    // logged and the run continues.
    if (!(file.open(path_, kOpenWrite | kOpenCreate | kOpenAppend) && file.writeFully(line.data(), line.size()) &&
          file.dataSync() && file.close()))
        logPrintf(LOG_ALWAYS, "Can't write %s", printableText(path_).c_str());
}

// Without the file, the same command given again starts from the beginning.
void NotifyJournal::finish() { (void)deleteFileIfPresent(path_); }
