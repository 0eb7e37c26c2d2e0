#include "msgbase/hudson_maint/hudson_maint_work.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

// Every work file a run may leave; the journal's own list is what counts when it exists.
constexpr std::string_view kWorkNames[] = {
    "msghdr", "msgidx", "msgtoidx", "msgtxt", "msginfo", kHudsonLastreadWorkName, kHudsonUsersWorkName};

constexpr std::string_view kJournalEnd = "end";

std::string directoryOf(const std::string& baseDir) { return baseDir.empty() ? std::string(".") : baseDir; }

std::string journalPath(const std::string& baseDir) { return baseDir + std::string(kHudsonMaintJournalName); }

std::string bakPath(const std::string& real) {
    const size_t dot = real.rfind('.');
    const size_t slash = real.rfind('/');
    const size_t stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? real.size() : dot;
    return real.substr(0, stem) + ".bak";
}

// The journal is a few short lines; anything longer is no journal of ours.
// None when it cannot be read (it must then stay for a later run).
std::optional<std::string> readJournal(const std::string& path) {
    constexpr int64_t kLimit = 64 * 1024;
    File file;
    if (!file.open(path, kOpenRead)) return std::nullopt;
    const int64_t size = file.size();
    if (size < 0) return std::nullopt;
    if (size == 0 || size > kLimit) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.readFully(text.data(), text.size())) return std::nullopt;
    return text;
}

void logFailure(const char* what, const std::string& path, int error) {
    logPrintf(LOG_ALWAYS, "%s %s: %s", what, printableText(path).c_str(), std::strerror(error));
}

// One entry: work file, real file and whether the real one is kept as .bak, a line each; "end" closes it.
std::string journalText(const std::vector<HudsonWorkFile>& files) {
    std::string text;
    for (const HudsonWorkFile& f : files)
        text += f.work + "\n" + f.real + "\n" + (f.replaced == ReplacedFile::keptAsBak ? "bak" : "del") + "\n";
    return text + std::string(kJournalEnd) + "\n";
}

std::vector<HudsonWorkFile> parseJournal(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a torn last line: the journal was not yet synced whole
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<HudsonWorkFile> entries;
    // Torn (killed while it was written, before any rename): nothing to finish.
    if (lines.empty() || lines.back() != kJournalEnd) return entries;
    lines.pop_back();
    for (size_t n = 0; n + 2 < lines.size(); n += 3)
        entries.push_back(
            {lines[n], lines[n + 1], lines[n + 2] == "bak" ? ReplacedFile::keptAsBak : ReplacedFile::removed});
    return entries;
}

// Each step can be done again: a work file already renamed is no longer there.
bool finishEntry(const HudsonWorkFile& f) {
    if (fileSize(f.work) < 0) return true;
    if (f.replaced == ReplacedFile::keptAsBak && fileSize(f.real) >= 0) {
        if (const Status kept = renameReplacing(f.real, bakPath(f.real)); !kept) {
            logFailure("Can't rename", f.real, kept.errorNumber());
            return false;
        }
    }
    if (const Status placed = renameReplacing(f.work, f.real); !placed) {
        logFailure("Can't rename", f.work, placed.errorNumber());
        return false;
    }
    return true;
}

bool finishJournal(const std::string& baseDir, const std::vector<HudsonWorkFile>& entries) {
    for (const HudsonWorkFile& entry : entries)
        if (!finishEntry(entry)) return false;
    if (const Status synced = syncDirectory(directoryOf(baseDir)); !synced) {
        logFailure("Can't sync", baseDir, synced.errorNumber());
        return false;
    }
    Status removed = deleteFileIfPresent(journalPath(baseDir));
    if (removed) removed = syncDirectory(directoryOf(baseDir));
    if (!removed) {
        logFailure("Can't remove", journalPath(baseDir), removed.errorNumber());
        return false;
    }
    return true;
}

}  // namespace

std::string hudsonWorkPath(const std::string& baseDir, std::string_view name) {
    return baseDir + std::string(name) + ".$$$";
}

bool hudsonSettleMaintenance(const std::string& baseDir) {
    const std::string journal = journalPath(baseDir);
    if (fileSize(journal) >= 0) {
        const std::optional<std::string> text = readJournal(journal);
        if (!text) {
            logFailure("Can't read", journal, errno);
            return false;
        }
        const std::vector<HudsonWorkFile> entries = parseJournal(*text);
        if (entries.empty()) {
            // Torn before anything was renamed, or not one of ours: nothing to finish.
            (void)deleteFile(journal);
        } else {
            logMessage("Finishing the Hudson maintenance of an interrupted run", LOG_ALWAYS);
            return finishJournal(baseDir, entries);
        }
    }
    bool removed = true;
    for (std::string_view name : kWorkNames) {
        const std::string path = hudsonWorkPath(baseDir, name);
        if (const Status deleted = deleteFileIfPresent(path); !deleted) {
            logFailure("Can't remove", path, deleted.errorNumber());
            removed = false;
        }
    }
    return removed;
}

bool hudsonReplaceWithWorkFiles(const std::string& baseDir, const std::vector<HudsonWorkFile>& files) {
    for (const HudsonWorkFile& f : files)
        if (const Status synced = syncFileData(f.work); !synced) {
            logFailure("Can't sync", f.work, synced.errorNumber());
            return false;
        }
    // Written in place: a torn journal lacks its end line and is ignored, and no temporary file is left. Its
    // paths are absolute, whatever directory the run that finishes it starts in.
    const std::string journal = journalPath(baseDir);
    std::vector<HudsonWorkFile> absolute = files;
    for (HudsonWorkFile& f : absolute) {
        f.work = absolutePath(f.work);
        f.real = absolutePath(f.real);
    }
    const std::string text = journalText(absolute);
    File file;
    if (!(file.open(journal, kOpenWrite | kOpenCreate | kOpenTruncate) && file.writeFully(text.data(), text.size()) &&
          file.sync() && file.close() && syncDirectory(directoryOf(baseDir)))) {
        logFailure("Can't write", journal, file.error() ? file.error() : errno);
        (void)deleteFileIfPresent(journal);
        return false;
    }
    return finishJournal(baseDir, files);
}
