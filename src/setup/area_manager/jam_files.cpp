/*
 * Turns an area's stored JAM path into a full base path, lists which of the base's files exist,
 * deletes them, and clears away the directories left empty. deleteJamFiles has to come before
 * removeEmptyDirectories, because the climb ends at the first directory that can't be removed.
 */
#include "setup/area_manager/jam_files.h"

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kJamExtensions[] = {".jdx", ".jhr", ".jdt", ".jlr"};

}  // namespace

std::string jamBasePath(std::string_view stored, const std::string& systemDir) {
    std::string path = storedToNativeDir(directoryPart(stored)) + std::string(fileNamePart(stored));
    if (path.empty() || path.front() == '/') return path;
    return joinPath(systemDir, path);
}

std::vector<std::string> existingJamFiles(const std::string& basePath) {
    std::vector<std::string> found;
    if (basePath.empty()) return found;
    const std::string directory(directoryPart(basePath));
    const std::string base(fileNamePart(basePath));
    for (std::string_view extension : kJamExtensions)
        if (auto path = findExisting(directory.empty() ? "." : directory, base + std::string(extension)))
            found.push_back(*path);
    return found;
}

// One failure doesn't stop the rest. An empty result also covers a base with no files at all.
std::vector<std::string> deleteJamFiles(const std::string& basePath) {
    std::vector<std::string> failed;
    for (const std::string& path : existingJamFiles(basePath))
        if (!deleteFile(path)) failed.push_back(path);
    return failed;
}

// With base /m/a/b/x and stopAt /m, removes /m/a/b, then /m/a if that is now empty, and returns 2.
int removeEmptyDirectories(const std::string& basePath, const std::string& stopAt) {
    int removed = 0;
    std::string directory = withoutTerminator(directoryPart(basePath));
    const std::string stop = withoutTerminator(stopAt);
    while (!directory.empty() && directory != "/" && !samePath(directory, stop)) {
        if (!removeDirectory(directory)) break;  // not empty, or not ours to remove
        ++removed;
        directory = withoutTerminator(directoryPart(directory));
    }
    return removed;
}
