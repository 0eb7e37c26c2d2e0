#pragma once
// Advisory locks between processes. Whole-file locks (flock) guard record files and
// packets; byte-range locks (fcntl) guard the message bases, because other programs on
// the same bases use fcntl ranges and the two kinds do not see each other on Linux.
#include "platform/file_handle.h"

#include <cstdint>
#include <string>

enum class LockResult {
    Locked,       // held now
    Busy,         // held by another process
    Unsupported,  // the file system cannot lock (NFS without lock daemon, some FUSE/SMB)
    Failed,       // any other error
};

// EAGAIN/EACCES -> Busy; EINVAL, ENOLCK, EOPNOTSUPP -> Unsupported; else Failed.
[[nodiscard]] LockResult classifyLockError(int error);

// flock LOCK_EX|LOCK_NB. The lock belongs to the open file and ends with its last close.
[[nodiscard]] LockResult lockWholeFile(int fd);
// flock LOCK_SH|LOCK_NB, to see whether a writer still holds an inbound file.
[[nodiscard]] LockResult lockWholeFileShared(int fd);
void unlockWholeFile(int fd);

// Opens and takes the whole-file lock; a refused lock closes the file again and leaves
// EWOULDBLOCK in error(), so callers treat it as a failed open.
File openExclusive(const std::string& path, unsigned flags, mode_t mode = kSharedFileMode);

// Write lock on [start, start + length), non-blocking; a range past the end is fine.
// Open-file-description locks, so closing another descriptor of the same file does not
// drop them; classic process locks where the kernel lacks those.
[[nodiscard]] LockResult lockRange(int fd, int64_t start, int64_t length);
[[nodiscard]] bool unlockRange(int fd, int64_t start, int64_t length);
