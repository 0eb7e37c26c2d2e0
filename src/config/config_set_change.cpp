#include "config/config_set_change.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "common/text/ascii_case.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "platform/directory.h"
#include "platform/file_backup.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kSetFiles[] = {"tolvo.cfg", "tolvo.ar", "tolvo.nod", "tolvo.ard", "tolvo.pck", "tolvo.bde"};
constexpr std::string_view kMarkerName = "tolvo.cfg.replace";
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kReplaceWord = "replace ";
constexpr std::string_view kRemoveWord = "remove ";

bool isSetFile(std::string_view name) {
    return std::find(std::begin(kSetFiles), std::end(kSetFiles), name) != std::end(kSetFiles);
}

std::string markerPath(const std::string& systemDir) { return joinPath(systemDir, kMarkerName); }
std::string newPath(const std::string& path) { return path + std::string(kNewSuffix); }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && compareNoCaseN(text, prefix, prefix.size()) == 0;
}

// The work files a stopped change leaves: the new files, and the temporaries of the marker and of the whole-file
// writes of the files (those of programs before the marker was used).
bool isWorkFile(std::string_view entry) {
    if (isStoppedWriteTemporary(entry, kMarkerName)) return true;
    for (std::string_view name : kSetFiles) {
        if (entry.size() == name.size() + kNewSuffix.size() && startsWithNoCase(entry, name) &&
            entry.substr(name.size()) == kNewSuffix)
            return true;
        // The link a backup generation was being made through.
        if (const std::string link = backupPath(std::string(name), 1) + ".new";
            entry.size() == link.size() && startsWithNoCase(entry, link))
            return true;
        if (isStoppedWriteTemporary(entry, name)) return true;
    }
    return false;
}

std::vector<std::string> workFiles(const std::string& systemDir) {
    return listDirectory(withoutTerminator(systemDir), isWorkFile);
}

struct MarkerList {
    std::vector<std::string> replaced;
    std::vector<std::string> removed;
};

std::string markerText(std::span<const NewConfigFile> files, std::span<const std::string_view> removals) {
    std::string text;
    for (const NewConfigFile& f : files) text += std::string(kReplaceWord) + std::string(f.name) + "\n";
    for (std::string_view name : removals) text += std::string(kRemoveWord) + std::string(name) + "\n";
    return text;
}

// Lines naming no file of the set are passed over: a marker never makes us touch another file. None when it cannot
// be read or names no file of the set: such a marker is never taken for an empty change, which would remove the
// only copies of the new files.
std::optional<MarkerList> readMarker(const std::string& path) {
    MarkerList list;
    File file;
    std::string text;
    if (!file.open(path, kOpenRead)) return std::nullopt;
    const int64_t size = openFileSize(file);
    if (size <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(std::min<int64_t>(size, 4096)));
    if (file.read(text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line.starts_with(kReplaceWord) && isSetFile(line.substr(kReplaceWord.size())))
            list.replaced.emplace_back(line.substr(kReplaceWord.size()));
        else if (line.starts_with(kRemoveWord) && isSetFile(line.substr(kRemoveWord.size())))
            list.removed.emplace_back(line.substr(kRemoveWord.size()));
    }
    if (list.replaced.empty() && list.removed.empty()) return std::nullopt;
    return list;
}

std::string failure(std::string_view what, const std::string& path, int error) {
    return std::string(what) + " " + printableText(path) + ": " + std::strerror(error);
}

// Who applies a marker: the program that wrote it, for which every new file must still be there (one that went is
// another program's doing), or the next start, for which a missing one was renamed before a stop.
enum class MissingNewFile { failure, renamedBefore };

// Renames the new files over the old ones and removes the others; what failed, else empty.
std::string applyMarker(const std::string& systemDir, const MarkerList& list, MissingNewFile missing) {
    for (const std::string& name : list.replaced) {
        const std::string path = resolveExisting(systemDir, name);
        const std::string next = newPath(path);
        if (!isRegularFile(next)) {
            if (missing == MissingNewFile::failure) return failure("Can't replace", path, ENOENT);
            continue;
        }
        if (const Status renamed = renameReplacing(next, path); !renamed && renamed.errorNumber() != ENOENT)
            return failure("Can't replace", path, renamed.errorNumber());
    }
    for (const std::string& name : list.removed) {
        const std::string path = resolveExisting(systemDir, name);
        if (const Status removed = deleteFileIfPresent(path); !removed)
            return failure("Can't remove", path, removed.errorNumber());
    }
    if (const Status synced = syncDirectory(withoutTerminator(systemDir)); !synced)
        return failure("Can't sync", systemDir, synced.errorNumber());
    const std::string marker = markerPath(systemDir);
    Status removed = deleteFileIfPresent(marker);
    if (removed) removed = syncDirectory(withoutTerminator(systemDir));
    if (!removed) return failure("Can't remove", marker, removed.errorNumber());
    return {};
}

// Best effort: what stays is removed by the next program that starts.
void removeWorkFiles(const std::string& systemDir) {
    bool removed = false;
    for (const std::string& name : workFiles(systemDir)) removed |= deleteFile(joinPath(systemDir, name)).ok();
    if (removed) (void)syncDirectory(withoutTerminator(systemDir));
}

}  // namespace

bool isStoppedWriteTemporary(std::string_view entry, std::string_view name) {
    if (!startsWithNoCase(entry, name)) return false;
    std::string_view rest = entry.substr(name.size());
    if (!rest.starts_with(".tmp")) return false;
    rest.remove_prefix(4);
    const std::size_t cut = rest.find('_');
    const auto digits = [](std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigitAscii); };
    return cut != std::string_view::npos && digits(rest.substr(0, cut)) && digits(rest.substr(cut + 1));
}

std::string replaceConfigSet(const std::string& systemDir, std::span<const NewConfigFile> files,
                             std::span<const std::string_view> removals) {
    for (const NewConfigFile& f : files) {
        const std::string next = newPath(resolveExisting(systemDir, f.name));
        File out;
        const Status cleared = deleteFileIfPresent(next);
        const bool written = cleared && (out = createExclusive(next, f.mode)) &&
                             out.writeFully(f.bytes.data(), f.bytes.size()) && out.sync() && out.close();
        if (!written) {
            const int error = !cleared ? cleared.errorNumber() : out.error() ? out.error() : errno;
            removeWorkFiles(systemDir);
            return failure("Can't write", next, error);
        }
    }
    // The new files' names are on the disk before the marker that sends the next program to them.
    const std::string marker = markerPath(systemDir);
    Status written = syncDirectory(withoutTerminator(systemDir));
    if (written) written = replaceFileAtomic(marker, markerText(files, removals));
    // A marker in place (its directory sync failed) commits the change all the same.
    if (!written && !isRegularFile(marker)) {
        removeWorkFiles(systemDir);
        return failure("Can't write", marker, written.errorNumber() ? written.errorNumber() : errno);
    }
    MarkerList list;
    for (const NewConfigFile& f : files) list.replaced.emplace_back(f.name);
    for (std::string_view name : removals) list.removed.emplace_back(name);
    // The files about to go stay as their .bak generations. Best effort: the change is committed by now,
    // and a file system without hard links keeps none.
    for (const auto* names : {&list.replaced, &list.removed})
        for (const std::string& name : *names) {
            FileBackup backup(resolveExisting(systemDir, name));
            (void)backup.keep();
        }
    return applyMarker(systemDir, list, MissingNewFile::failure);
}

ConfigSetRecoveryResult recoverConfigSetChange(const std::string& systemDir) {
    ConfigSetRecoveryResult result;
    const std::string marker = markerPath(systemDir);
    if (isRegularFile(marker)) {
        const std::optional<MarkerList> list = readMarker(marker);
        if (!list) {
            result.status = ConfigSetRecovery::failed;
            result.message =
                "Can't complete the interrupted change of the configuration files: " + printableText(marker) +
                " cannot be read or names no file";
            return result;
        }
        if (std::string failed = applyMarker(systemDir, *list, MissingNewFile::renamedBefore); !failed.empty()) {
            result.status = ConfigSetRecovery::failed;
            result.message = "Can't complete the interrupted change of the configuration files: " + failed;
            return result;
        }
        removeWorkFiles(systemDir);
        result.status = ConfigSetRecovery::completed;
        result.message = "Completed the interrupted change of the configuration files";
        return result;
    }
    if (workFiles(systemDir).empty()) return result;
    removeWorkFiles(systemDir);
    result.status = ConfigSetRecovery::undone;
    result.message = "Removed the work files of an interrupted change of the configuration files";
    return result;
}

bool configSetChangeLeft(const std::string& systemDir) {
    return isRegularFile(markerPath(systemDir)) || !workFiles(systemDir).empty();
}

std::string configPathBeforeLock(const std::string& systemDir) {
    const std::string path = resolveExisting(systemDir, "tolvo.cfg");
    if (!isRegularFile(markerPath(systemDir))) return path;
    const std::string next = newPath(path);
    return isRegularFile(next) ? next : path;
}
