#pragma once
// Directory listings. An empty directory path means the current directory. Names come back in the order the file system
// gives them; masks are applied by the caller's predicate (matchFileMask), which folds case like the masks expect.
#include <sys/stat.h>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using NamePredicate = std::function<bool(std::string_view name)>;

struct DirectoryItem {
    std::string name;
    struct stat status {};  // lstat of the entry; valid only when statusOk
    bool statusOk = false;
};

// Names of the entries except "." and ".." that the predicate accepts (all without one).
// error, when given, receives errno of a failed open (0 on success).
std::vector<std::string> listDirectory(const std::string& dir, const NamePredicate& accept = {}, int* error = nullptr);
// The same with the lstat of each entry (symbolic links are not followed).
std::vector<DirectoryItem> listDirectoryWithStatus(const std::string& dir, const NamePredicate& accept = {},
                                                   int* error = nullptr);

// The existing file for name in dir: the exact name when it exists, else the single entry
// equal to it without regard to ASCII case. None when there is no match or several.
[[nodiscard]] std::optional<std::string> findExisting(const std::string& dir, std::string_view name);
// findExisting, or dir + name in the given spelling for a file about to be created.
std::string resolveExisting(const std::string& dir, std::string_view name);
// resolveExisting for several names at once, in their order, with at most one pass over
// the directory (a new JAM base misses all its files).
std::vector<std::string> resolveExistingAll(const std::string& dir, std::span<const std::string> names);

[[nodiscard]] bool directoryExists(const std::string& path);
// Nothing but "." and ".."; false when the directory cannot be read.
[[nodiscard]] bool directoryEmpty(const std::string& path);
[[nodiscard]] bool anyFileMatching(const std::string& path, const NamePredicate& accept);
// Unlinks every matching entry; returns how many were deleted.
int deleteMatching(const std::string& path, const NamePredicate& accept);

// mkdir with 0777 minus the umask; an existing directory is fine.
[[nodiscard]] bool makeDirectory(const std::string& path);
// Creates every missing level of the path.
[[nodiscard]] bool makeDirectoryTree(const std::string& path);
[[nodiscard]] bool removeDirectory(const std::string& path);
