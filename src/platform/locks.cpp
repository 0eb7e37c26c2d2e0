/*
 * Requests locks without waiting and turns the errno of a refusal into a LockResult. Whole-file
 * calls go through flock and range calls through fcntl, so a lock must be released by the function
 * of its own kind.
 */
#include "platform/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>

LockResult classifyLockError(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Compiled only where the two values differ, as equal case labels are an error.
        case EWOULDBLOCK:
#endif
        case EACCES: return LockResult::Busy;
        case EINVAL:
        case ENOLCK:
        case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
            return LockResult::Unsupported;
        default: return LockResult::Failed;
    }
}

namespace {

LockResult flockResult(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? LockResult::Locked : classifyLockError(errno);
}

int setRangeLock(int fd, short type, int64_t start, int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    // EINVAL is how a kernel without these locks answers; any other error, such as a conflict, is
    // final.
    if (errno != EINVAL) return errno;
    fl.l_pid = 0;
#endif
    return fcntl(fd, F_SETLK, &fl) == 0 ? 0 : errno;
}

}  // namespace

LockResult lockWholeFile(int fd) { return flockResult(fd, LOCK_EX); }

LockResult lockWholeFileShared(int fd) { return flockResult(fd, LOCK_SH); }

void unlockWholeFile(int fd) { flock(fd, LOCK_UN); }

File openExclusive(const std::string& path, unsigned flags, mode_t mode) {
    File file = File::opened(path, flags, mode);
    // Any result but Locked, Unsupported included, becomes EWOULDBLOCK. The flags have taken
    // effect by then, kOpenTruncate too.
    if (file && lockWholeFile(file.fd()) != LockResult::Locked) return File::failed(EWOULDBLOCK);
    return file;
}

// To fcntl, length 0 means up to the end of the file, however far it grows.
LockResult lockRange(int fd, int64_t start, int64_t length) {
    int error = setRangeLock(fd, F_WRLCK, start, length);
    return error == 0 ? LockResult::Locked : classifyLockError(error);
}

bool unlockRange(int fd, int64_t start, int64_t length) { return setRangeLock(fd, F_UNLCK, start, length) == 0; }
