#include "platform/program_lock.h"

#include "platform/signals.h"

#include "platform/clock.h"
#include "platform/locks.h"

#include <cerrno>

ProgramLock tryProgramLock(const std::string& path) {
    ProgramLock lock;
    // No O_TRUNC: only the holder of the lock may empty the file.
    if (!lock.file.open(path, kOpenReadWrite | kOpenCreate)) {
        lock.error = lock.file.error();
        lock.status = (lock.error == ENOENT || lock.error == ENOTDIR) ? ProgramLockStatus::NoDirectory
                                                                      : ProgramLockStatus::Failed;
        return lock;
    }
    LockResult result = lockWholeFile(lock.file.fd());
    if (result != LockResult::Locked) {
        lock.error = errno;
        lock.status = result == LockResult::Busy ? ProgramLockStatus::Busy : ProgramLockStatus::Failed;
        static_cast<void>(lock.file.close());  // never ours: nothing written
        return lock;
    }
    static_cast<void>(lock.file.truncate(0));  // what another copy wrote in it is only a note
    lock.status = ProgramLockStatus::Held;
    return lock;
}

ProgramLock acquireProgramLock(const std::string& path, unsigned timeoutSeconds, const std::function<void()>& onWait) {
    ProgramLock lock = tryProgramLock(path);
    if (lock.status != ProgramLockStatus::Busy) return lock;
    if (onWait) onWait();
    const int64_t waitStart = monotonicMs();
    int64_t lastAttempt = waitStart;
    for (;;) {
        sleepMs(10);
        if (stopRequested()) {
            lock.status = ProgramLockStatus::Stopped;
            return lock;
        }
        int64_t now = monotonicMs();
        // Widened before the multiplication: 5000000 seconds are 5000000000 ms, more than 32 bits
        // hold.
        if (timeoutSeconds != 0 && now - waitStart >= static_cast<int64_t>(timeoutSeconds) * 1000) {
            lock.status = ProgramLockStatus::TimedOut;
            return lock;
        }
        // The 10 ms rounds keep a stop signal quick to notice; the file itself is tried again only
        // after more than 1000 ms.
        if (now - lastAttempt <= 1000) continue;
        lastAttempt = now;
        lock = tryProgramLock(path);
        // Only the first attempt may decide to run without a lock; later, keep waiting.
        if (lock.status != ProgramLockStatus::Busy && lock.status != ProgramLockStatus::NoDirectory) return lock;
    }
}
