/*
 * Wraps POSIX file calls so that most failures come back as a Status or an error number instead of
 * a bare -1. Operations that change a name ask the fault hook first, then make the system call.
 * The later functions are built from the earlier ones: AtomicFile writes to a temporary from
 * createExclusive, moves it with renameReplacing and makes the move durable with syncDirectoryOf.
 * Its calls go open, write, commit, and whatever was not committed is removed by discard, which
 * the destructor also runs.
 */
#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_hook.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t openFileSize(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

int openForReadWriteError(const std::string& path) {
    File file;
    return file.open(path, kOpenReadWrite) ? 0 : file.error();
}

Status renameNoReplace(const std::string& from, const std::string& to) {
    if (faultAtOperation()) return lastPosixError(to);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // An existing target (EEXIST) ends here. Only the two errors that mean the flag or the call is
    // not supported go on to the link fallback.
    if (errno != EINVAL && errno != ENOSYS) return lastPosixError(to);
    // File systems without RENAME_NOREPLACE: link refuses an existing target just the same.
    if (link(from.c_str(), to.c_str()) != 0) return lastPosixError(to);
    // Between link and unlink the file has both names, so a crash here leaves two names for one
    // file but loses no data.
    if (unlink(from.c_str()) != 0) {
        // Taken before the undoing unlink, which may overwrite errno. errno is put back afterwards
        // for callers that read it directly.
        const Status failed = lastPosixError(from);
        unlink(to.c_str());  // undoes the link; the source stays where it was
        errno = failed.errorNumber();
        return failed;
    }
    return {};
}

Status renameReplacing(const std::string& from, const std::string& to) {
    if (faultAtOperation()) return lastPosixError(to);
    return posixStatus(rename(from.c_str(), to.c_str()) == 0, to);
}

Status giveSharedMode(const std::string& path) {
    // The umask can only be read by setting it; it is read once, before any thread of ours could create files.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    // With a umask of 022, 0666 & ~022 gives 0644.
    return posixStatus(::chmod(path.c_str(), kSharedFileMode & ~mask) == 0, path);
}

Status deleteFile(const std::string& path) {
    if (faultAtOperation()) return lastPosixError(path);
    return posixStatus(unlink(path.c_str()) == 0, path);
}

Status deleteFileIfPresent(const std::string& path) {
    Status deleted = deleteFile(path);
    // ENOENT also comes when a directory on the way is missing, so that counts as removed too.
    return deleted.errorNumber() == ENOENT ? Status() : deleted;
}

Status renameAppend(const std::string& path, std::string_view suffix) {
    std::string target = path;
    target.append(suffix);
    return renameNoReplace(path, target);
}

File createExclusive(const std::string& path, mode_t mode) {
    return File::opened(path, kOpenWrite | kOpenCreate | kOpenExclusive, mode);
}

bool writeTextFile(std::string_view directory, std::string_view name, std::string_view text) {
    File file = File::opened(joinPath(directory, name), kOpenWrite | kOpenCreate | kOpenTruncate);
    // The close is part of the result because some file systems report a failed write only then.
    return file && file.writeFully(text.data(), text.size()) && file.close();
}

Status touchFile(const std::string& path) {
    // Without kOpenTruncate, so an existing file keeps its contents.
    File file = File::opened(path, kOpenWrite | kOpenCreate);
    if (!file) return Status::posixError(path, file.error());
    // Opening an existing file does not change its times. The null pointer sets both access and
    // modification time to now.
    if (futimens(file.fd(), nullptr) != 0) return lastPosixError(path);
    return file.close() ? Status() : Status::posixError(path, file.error());
}

std::optional<timespec> fileModifiedTime(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtim;
}

Status syncDirectory(const std::string& dir) {
    const std::string path = dir.empty() ? "." : dir;
    File d = File::opened(path, kOpenRead);
    return d && d.sync() ? Status() : Status::posixError(path, d.error());
}

Status syncFileData(const std::string& path) {
    File file;
    return file.open(path, kOpenRead) && file.dataSync() ? Status() : Status::posixError(path, file.error());
}

Status syncFileData(File& file) { return file.dataSync() ? Status() : Status::posixError({}, file.error()); }

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    // The change time also moves on a chmod or a new hard link, so two differing identities do not
    // prove two different files.
    return FileIdentity{static_cast<uint64_t>(st.st_ino), st.st_ctim.tv_sec, st.st_ctim.tv_nsec, st.st_size};
}

// A bare name has an empty directory part, which syncDirectory takes as the current directory.
Status syncDirectoryOf(const std::string& path) { return syncDirectory(std::string(directoryPart(path))); }

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, mode_t mode) {
    // An object can be opened again: a temporary still pending from the previous use is removed
    // first.
    discard();
    path_ = path;
    // Same directory, so the final rename never crosses file systems.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // For path "a/x" and process 812 the first candidate is "a/x.tmp812_0". If that name is
        // taken, perhaps left by an earlier process with the same number, the next is
        // "a/x.tmp812_1".
        std::string candidate = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        File created = createExclusive(candidate, mode);
        if (created) {
            tempPath_ = std::move(candidate);
            file_ = std::move(created);
            error_ = 0;
            return true;
        }
        error_ = created.error();
        // Another name helps only against EEXIST. Any other error, such as a missing directory,
        // would come back for all 100 names.
        if (error_ != EEXIST) break;
    }
    return false;
}

bool AtomicFile::write(const void* data, size_t count) {
    if (file_.writeFully(data, count)) return true;
    error_ = file_.error();
    return false;
}

bool AtomicFile::commit() {
    if (!file_ || tempPath_.empty()) {
        // An error from an earlier open or write is kept. EBADF stands for a commit with nothing
        // opened.
        if (!error_) error_ = EBADF;
        discard();
        return false;
    }
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool ok = file_.sync() && file_.close();
    if (!ok) error_ = file_.error();
    if (ok && !renameReplacing(tempPath_, path_)) {
        // Saved before discard, whose close and unlink may change errno.
        error_ = errno;
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // The temporary name no longer exists after the rename. Clearing it keeps discard from
    // unlinking that name later.
    tempPath_.clear();
    inPlace_ = true;
    // A failure from here on is not rolled back: the new contents are in place, but the rename may
    // not survive a crash. inPlace_ is set before this so that callers can tell the two kinds of
    // failure apart.
    if (!syncDirectoryOf(path_)) {
        error_ = errno;
        return false;
    }
    return true;
}

void AtomicFile::discard() {
    static_cast<void>(file_.close());  // the temporary goes
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

Status replaceFileAtomic(const std::string& path, std::string_view contents, mode_t mode) {
    AtomicFile out;
    if (out.open(path, mode) && out.write(contents.data(), contents.size()) && out.commit()) return {};
    // The status is built before out is destroyed, and the destructor then removes any temporary
    // left.
    return Status::posixError(path, out.error());
}
