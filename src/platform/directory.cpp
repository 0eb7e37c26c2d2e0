#include "platform/directory.h"

#include "common/text_compare.h"

#include "platform/paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

DirPtr openDirectory(const std::string& dir, int* error)
{
    DirPtr d(opendir(dir.empty() ? "." : dir.c_str()));
    if (error) *error = d ? 0 : errno;
    return d;
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Calls visit(name) for every entry except "." and ".." that the predicate accepts;
// visit returns false to stop early.
template <typename Visit>
bool forEachEntry(DIR* d, const NamePredicate& accept, Visit&& visit)
{
    while (dirent* e = readdir(d)) {
        if (isDotEntry(e->d_name)) continue;
        if (accept && !accept(e->d_name)) continue;
        if (!visit(e->d_name)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> listDirectory(const std::string& dir, const NamePredicate& accept, int* error)
{
    std::vector<std::string> names;
    if (DirPtr d = openDirectory(dir, error))
        forEachEntry(d.get(), accept, [&](const char* name) {
            names.emplace_back(name);
            return true;
        });
    return names;
}

std::vector<DirectoryItem> listDirectoryWithStatus(const std::string& dir, const NamePredicate& accept,
                                                   int* error)
{
    std::vector<DirectoryItem> items;
    if (DirPtr d = openDirectory(dir, error)) {
        int dfd = dirfd(d.get());
        forEachEntry(d.get(), accept, [&](const char* name) {
            DirectoryItem& item = items.emplace_back();
            item.name = name;
            item.statusOk = fstatat(dfd, name, &item.status, AT_SYMLINK_NOFOLLOW) == 0;
            return true;
        });
    }
    return items;
}

std::optional<std::string> findExisting(const std::string& dir, std::string_view name)
{
    std::string exact = joinPath(dir, name);
    if (access(exact.c_str(), F_OK) == 0) return exact;
    std::optional<std::string> found;
    int matches = 0;
    if (DirPtr d = openDirectory(dir, nullptr))
        forEachEntry(d.get(), {}, [&](const char* entry) {
            if (compareNoCase(entry, name) == 0) {
                if (++matches == 1) found = joinPath(dir, entry);
            }
            return matches < 2;
        });
    if (matches != 1) return std::nullopt;
    return found;
}

std::string resolveExisting(const std::string& dir, std::string_view name)
{
    if (auto found = findExisting(dir, name)) return *found;
    return joinPath(dir, name);
}

bool directoryExists(const std::string& path)
{
    return openDirectory(path, nullptr) != nullptr;
}

bool directoryEmpty(const std::string& path)
{
    DirPtr d = openDirectory(path, nullptr);
    return d && forEachEntry(d.get(), {}, [](const char*) { return false; });
}

bool anyFileMatching(const std::string& path, const NamePredicate& accept)
{
    DirPtr d = openDirectory(path, nullptr);
    return d && !forEachEntry(d.get(), accept, [](const char*) { return false; });
}

int deleteMatching(const std::string& path, const NamePredicate& accept)
{
    // Collect first: unlinking while readdir walks the directory may skip entries.
    int deleted = 0;
    for (const std::string& name : listDirectory(path, accept))
        if (unlink(joinPath(path, name).c_str()) == 0) ++deleted;
    return deleted;
}

bool makeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && directoryExists(path);
}

bool makeDirectoryTree(const std::string& path)
{
    std::string native = storedToNativeDir(path);
    for (size_t pos = native.find('/', 1); pos != std::string::npos; pos = native.find('/', pos + 1))
        if (!makeDirectory(native.substr(0, pos))) return false;
    return true;
}

bool removeDirectory(const std::string& path)
{
    return rmdir(withoutTerminator(path).c_str()) == 0;
}
