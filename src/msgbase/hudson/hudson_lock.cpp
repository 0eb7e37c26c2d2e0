#include "msgbase/hudson/hudson_lock.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "common/logging.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/sharing_mode.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/locks.h"

namespace {

constexpr int64_t kRetryLimitMs = 14000;
constexpr unsigned kRetryPauseMs = 10;  // a pause, so the holder gets the processor to finish and let go

struct LockState {
    File info;
    bool locked = false;
    std::optional<timespec> signalTime;  // none: file missing
};

LockState& lockState() {
    static LockState s;
    return s;
}

std::string signalPath() { return hudsonDirectory() + kHudsonUnlockSignal; }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void noteSignalTime() { lockState().signalTime = fileModifiedTime(signalPath()); }

}  // namespace

int hudsonLockInfo() {
    LockState& s = lockState();
    s.locked = false;
    const std::string path = hudsonFileName(kHudsonInfoName, true);
    if (!s.info.open(path, kOpenReadWrite | kOpenCreate)) {
        logPrintf(LOG_ALWAYS, "Can't open file %s for output", path.c_str());
        return 1;
    }
    if (!messageBaseSharing() && !hudsonAlwaysLock()) return 0;
    hudsonUnlockRequested();
    LockResult result = lockRange(s.info.fd(), kHudsonLockByte, 1);
    if (result == LockResult::Busy) {
        std::fputs("Retrying to lock the message base\n", stdout);
        std::fflush(stdout);
        hudsonRequestUnlock();
        const int64_t firstRetry = monotonicMs();
        do {
            sleepMs(kRetryPauseMs);
            result = lockRange(s.info.fd(), kHudsonLockByte, 1);
        } while (result == LockResult::Busy && monotonicMs() - firstRetry <= kRetryLimitMs);
        if (result == LockResult::Busy) {
            logMessage("Can't lock the message base for update", LOG_ALWAYS);
            s.info.close();
            return 1;
        }
    }
    // A file system without locks must not stop the run: the base is then used unlocked.
    s.locked = result == LockResult::Locked;
    return 0;
}

void hudsonUnlockInfo() {
    LockState& s = lockState();
    if (s.locked && s.info) unlockRange(s.info.fd(), kHudsonLockByte, 1);
    s.locked = false;
    s.info.close();
}

File& hudsonInfoFile() { return lockState().info; }

void hudsonRequestUnlock() {
    touchFile(signalPath());
    noteSignalTime();
}

bool hudsonUnlockRequested() {
    if (!messageBaseSharing()) return false;
    LockState& s = lockState();
    const std::optional<timespec> now = fileModifiedTime(signalPath());
    const bool changed = now && !(s.signalTime && sameTime(*s.signalTime, *now));
    s.signalTime = now;
    return changed;
}
