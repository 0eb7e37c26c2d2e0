#pragma once
#include <sys/types.h>
// File status, renames and whole-file writes.
#include "platform/file_handle.h"
#include "platform/file_syncs.h"
#include "platform/status.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The path itself (not a link target) is a plain file.
[[nodiscard]] bool isRegularFile(const std::string& path);
// A directory, also through a link; an empty path is the current directory.
[[nodiscard]] bool isDirectory(const std::string& path);
// Size in bytes, -1 when it cannot be examined.
[[nodiscard]] int64_t fileSize(const std::string& path);
// Size of an open file, 0 on failure.
[[nodiscard]] int64_t openFileSize(int fd);
inline int64_t openFileSize(File& file) { return openFileSize(file.fd()); }
// Tries a real open for reading and writing (access(2) is wrong for root).
// Returns 0 when it works, else errno.
[[nodiscard]] int openForReadWriteError(const std::string& path);

// Renames only when the target does not exist (EEXIST otherwise). A failure's path is the target's (errno is set
// too, for callers not yet on the status).
Status renameNoReplace(const std::string& from, const std::string& to);
// Renames over an existing target, for saves that mean to replace.
Status renameReplacing(const std::string& from, const std::string& to);
// Gives a file the mode a shared file of ours is created with (0666 minus the umask), for files other programs
// made with a narrower one (arc writes its archives 0600).
Status giveSharedMode(const std::string& path);
// unlink(2).
Status deleteFile(const std::string& path);
// deleteFile, where a file that is not there counts as removed.
Status deleteFileIfPresent(const std::string& path);
// fsync of a directory, so that the entries created, renamed or removed in it are on the disk.
Status syncDirectory(const std::string& dir);
// The same for the directory a path is in.
Status syncDirectoryOf(const std::string& path);
// fdatasync of a file by name (Linux flushes the file whatever descriptor asks).
Status syncFileData(const std::string& path);
// fdatasync of a file we hold open.
Status syncFileData(File& file);  // its status has no path

// What tells one file from another that later takes its name: inode and status-change time (a rename or a new
// file changes it), and the size.
struct FileIdentity {
    uint64_t inode = 0;
    int64_t changeSeconds = 0;
    int64_t changeNanoseconds = 0;
    int64_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};
[[nodiscard]] std::optional<FileIdentity> fileIdentity(const std::string& path);

// path -> path + suffix, never over an existing file.
Status renameAppend(const std::string& path, std::string_view suffix);

// O_CREAT|O_EXCL: fails (EEXIST) when the file exists.
File createExclusive(const std::string& path, mode_t mode = kSharedFileMode);

// Creates or truncates directory + name and writes text. Callers ignore the result for
// semaphores; it is returned for those who care.
[[nodiscard]] bool writeTextFile(std::string_view directory, std::string_view name, std::string_view text);

// Creates the file if needed and sets its times to now, so that a watcher sees a change.
Status touchFile(const std::string& path);
// Full modification time (with nanoseconds), none when the file cannot be examined.
[[nodiscard]] std::optional<timespec> fileModifiedTime(const std::string& path);

// Whole-file replacement that leaves the old file untouched unless the new one is
// complete: a temporary in the same directory, synced, renamed over, directory synced.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted temporary
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    [[nodiscard]] bool open(const std::string& path, mode_t mode = kSharedFileMode);
    File& file() { return file_; }
    [[nodiscard]] bool write(const void* data, size_t count);
    [[nodiscard]] bool commit();
    // The new file took the name: a commit that failed after that (its directory sync) still left it in
    // place, and whoever reads the name finds the new contents.
    [[nodiscard]] bool inPlace() const { return inPlace_; }
    void discard();
    int error() const { return error_; }
    const std::string& tempPath() const { return tempPath_; }

private:
    std::string path_;
    std::string tempPath_;
    File file_;
    int error_ = 0;
    bool inPlace_ = false;
};

// AtomicFile in one call; a failure has the error number of the failing step.
Status replaceFileAtomic(const std::string& path, std::string_view contents, mode_t mode = kSharedFileMode);
