/*
 * Lists, searches, makes and removes directories. The listings and searches walk through
 * forEachEntry, which skips the dot entries and lets its visitor end the walk early, while DirPtr
 * closes the directory on every return. The lookups share findExistingAll, which tries the exact
 * spelling first and reads the directory only when some name misses. No state is kept between
 * calls.
 */
#include "platform/directory.h"

#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

DirPtr openDirectory(const std::string& dir, int* error) {
    DirPtr d(opendir(dir.empty() ? "." : dir.c_str()));
    // errno is taken straight after opendir, before another call can change it.
    if (error) *error = d ? 0 : errno;
    return d;
}

bool isDotEntry(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Calls visit(name) for every entry except "." and ".." that the predicate accepts;
// visit returns false to stop early.
template <typename Visit>
bool forEachEntry(DIR* d, const NamePredicate& accept, Visit&& visit) {
    while (dirent* e = readdir(d)) {
        if (isDotEntry(e->d_name)) continue;
        if (accept && !accept(e->d_name)) continue;
        if (!visit(e->d_name)) return false;
    }
    // True means the walk ran to its end, false that a visitor stopped it; directoryEmpty and
    // anyFileMatching read their answer from this.
    return true;
}

}  // namespace

std::vector<std::string> listDirectory(const std::string& dir, const NamePredicate& accept, int* error) {
    std::vector<std::string> names;
    if (DirPtr d = openDirectory(dir, error))
        forEachEntry(d.get(), accept, [&](const char* name) {
            names.emplace_back(name);
            return true;
        });
    return names;
}

std::vector<DirectoryItem> listDirectoryWithStatus(const std::string& dir, const NamePredicate& accept, int* error) {
    std::vector<DirectoryItem> items;
    if (DirPtr d = openDirectory(dir, error)) {
        int dfd = dirfd(d.get());
        forEachEntry(d.get(), accept, [&](const char* name) {
            DirectoryItem& item = items.emplace_back();
            item.name = name;
            // Looked up relative to the open directory, so no path is built. An entry deleted
            // since readdir returned it stays in the list with statusOk false.
            item.statusOk = fstatat(dfd, name, &item.status, AT_SYMLINK_NOFOLLOW) == 0;
            return true;
        });
    }
    return items;
}

namespace {

// The existing file for each name (see findExisting); one directory pass serves all the
// names that do not exist as spelled.
std::vector<std::optional<std::string>> findExistingAll(const std::string& dir, std::span<const std::string> names) {
    std::vector<std::optional<std::string>> found(names.size());
    std::vector<int> matches(names.size(), 0);  // entries equal without regard to case
    std::vector<bool> exact(names.size(), false);
    size_t open = 0;  // names still without a second match
    for (size_t i = 0; i < names.size(); ++i) {
        std::string path = joinPath(dir, names[i]);
        // access follows symbolic links, so a link whose target is gone misses here, but the pass
        // below can still find it by its own name.
        exact[i] = access(path.c_str(), F_OK) == 0;
        if (exact[i])
            found[i] = std::move(path);
        else
            ++open;
    }
    if (open == 0) return found;
    if (DirPtr d = openDirectory(dir, nullptr))
        forEachEntry(d.get(), {}, [&](const char* entry) {
            for (size_t i = 0; i < names.size(); ++i) {
                // Skips names already settled: those found as spelled and those with two matches.
                if (exact[i] || matches[i] >= 2 || strcasecmp(entry, names[i].c_str()) != 0) continue;
                // For "foo.msg" with "Foo.msg" and "FOO.MSG" in the directory, the first one met
                // is stored and the second makes the name ambiguous; the loop after the pass then
                // drops the stored path.
                if (++matches[i] == 1)
                    found[i] = joinPath(dir, entry);
                else
                    --open;
            }
            // One match does not settle a name, since a second may still come, so the pass ends
            // early only when every open name has two.
            return open > 0;
        });
    for (size_t i = 0; i < names.size(); ++i)
        if (!exact[i] && matches[i] != 1) found[i].reset();
    return found;
}

}  // namespace

std::optional<std::string> findExisting(const std::string& dir, std::string_view name) {
    const std::string names[] = {std::string(name)};
    return std::move(findExistingAll(dir, names).front());
}

std::string resolveExisting(const std::string& dir, std::string_view name) {
    if (auto found = findExisting(dir, name)) return *found;
    return joinPath(dir, name);
}

std::vector<std::string> resolveExistingAll(const std::string& dir, std::span<const std::string> names) {
    std::vector<std::optional<std::string>> found = findExistingAll(dir, names);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    // The results stand in the order of names, so one index serves both.
    for (size_t i = 0; i < names.size(); ++i)
        paths.push_back(found[i] ? std::move(*found[i]) : joinPath(dir, names[i]));
    return paths;
}

// Opens the directory rather than asking for its status, so one that exists but may not be read
// counts as missing.
bool directoryExists(const std::string& path) { return openDirectory(path, nullptr) != nullptr; }

int directoryOpenError(const std::string& path) {
    int error = 0;
    (void)openDirectory(path, &error);
    return error;
}

bool directoryEmpty(const std::string& path) {
    DirPtr d = openDirectory(path, nullptr);
    // The visitor stops at the first entry it gets, so a walk that reaches the end has met none.
    return d && forEachEntry(d.get(), {}, [](const char*) { return false; });
}

bool anyFileMatching(const std::string& path, const NamePredicate& accept) {
    DirPtr d = openDirectory(path, nullptr);
    // The reverse of directoryEmpty: a walk that was stopped has met an accepted entry. A
    // directory that cannot be opened gives false in both.
    return d && !forEachEntry(d.get(), accept, [](const char*) { return false; });
}

int deleteMatching(const std::string& path, const NamePredicate& accept) {
    // Collect first: unlinking while readdir walks the directory may skip entries.
    int deleted = 0;
    for (const std::string& name : listDirectory(path, accept))
        if (unlink(joinPath(path, name).c_str()) == 0) ++deleted;
    return deleted;
}

bool makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // EEXIST also comes when a plain file has the name, hence the second check. A directory that
    // another process made in the meantime is accepted.
    return errno == EEXIST && directoryExists(path);
}

bool makeDirectoryTree(const std::string& path) {
    std::string native = storedToNativeDir(path);
    // The search starts at 1 to pass over a leading slash, and each slash found ends one level:
    // "/a/b/" makes "/a", then "/a/b". Levels that exist already pass through makeDirectory as
    // successes.
    for (size_t pos = native.find('/', 1); pos != std::string::npos; pos = native.find('/', pos + 1))
        if (!makeDirectory(native.substr(0, pos))) return false;
    return true;
}

bool removeDirectory(const std::string& path) { return rmdir(withoutTerminator(path).c_str()) == 0; }
