#pragma once
// The lock file that lets only one of the programs run at a time.
#include "platform/file_handle.h"

#include <functional>
#include <string>

enum class ProgramLockStatus {
    Held,         // file holds the lock for the rest of the run
    Busy,         // another process holds it (single attempt only)
    NoDirectory,  // path not found: the run goes on without a lock
    TimedOut,     // another copy kept it for the whole time-out
    Stopped,      // a stop signal came while waiting
    Failed,       // cannot be opened or locked for another reason (see error)
};

struct ProgramLock {
    ProgramLockStatus status = ProgramLockStatus::Failed;
    int error = 0;  // errno for Failed and NoDirectory
    File file;
};

// One attempt: open read/write, create, never truncate before the lock is ours; then
// flock LOCK_EX|LOCK_NB and truncate.
[[nodiscard]] ProgramLock tryProgramLock(const std::string& path);

// Waits while another process holds the lock: attempts more than a second apart, 10 ms
// sleeps in between, giving up after timeoutSeconds (0 waits for ever) or at a stop signal. onWait runs once,
// when the first attempt found the lock taken, so the caller can print its waiting text.
[[nodiscard]] ProgramLock acquireProgramLock(const std::string& path, unsigned timeoutSeconds,
                                             const std::function<void()>& onWait = {});
