#include "msgbase/hudson/hudson_lock.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "common/run/logging.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/locks.h"

namespace {

constexpr int64_t kRetryLimitMs = 14000;
constexpr unsigned kRetryPauseMs = 10;  // a pause, so the holder gets the processor to finish and let go

std::string signalPath(const HudsonBase& base) { return hudsonDirectory(base) + kHudsonUnlockSignal; }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void noteSignalTime(HudsonBase& base) { base.lock().signalTime = fileModifiedTime(signalPath(base)); }

}  // namespace

int hudsonLockInfo(HudsonBase& base) {
    HudsonLockState& s = base.lock();
    s.locked = false;
    const std::string path = hudsonFileName(base, kHudsonInfoName, HudsonFiles::real);
    if (!s.info.open(path, kOpenReadWrite | kOpenCreate)) {
        logPrintf(LOG_ALWAYS, "Can't open file %s for output", path.c_str());
        return 1;
    }
    if (base.sharing() == BaseSharing::off && base.infoLock() != HudsonInfoLock::always) return 0;
    static_cast<void>(hudsonUnlockRequested(base));  // a request made before the lock is ours is not for us
    LockResult result = lockRange(s.info.fd(), kHudsonLockByte, 1);
    if (result == LockResult::Busy) {
        std::fputs("Retrying to lock the message base\n", stdout);
        std::fflush(stdout);
        hudsonRequestUnlock(base);
        const int64_t firstRetry = monotonicMs();
        do {
            sleepMs(kRetryPauseMs);
            result = lockRange(s.info.fd(), kHudsonLockByte, 1);
        } while (result == LockResult::Busy && monotonicMs() - firstRetry <= kRetryLimitMs);
        if (result == LockResult::Busy) {
            logMessage("Can't lock the message base for update", LOG_ALWAYS);
            static_cast<void>(s.info.close());  // nothing written through it yet
            return 1;
        }
    }
    // A file system without locks must not stop the run: the base is then used unlocked.
    s.locked = result == LockResult::Locked;
    return 0;
}

void hudsonUnlockInfo(HudsonBase& base) {
    HudsonLockState& s = base.lock();
    // The close releases the lock whatever the unlock says.
    if (s.locked && s.info) static_cast<void>(unlockRange(s.info.fd(), kHudsonLockByte, 1));
    s.locked = false;
    if (!s.info.close())
        logPrintf(LOG_ALWAYS, "Can't write %s: %s", hudsonFileName(base, kHudsonInfoName, HudsonFiles::real).c_str(),
                  s.info.errorText().c_str());
}

File& hudsonInfoFile(HudsonBase& base) { return base.lock().info; }

void hudsonRequestUnlock(HudsonBase& base) {
    // A request that does not arrive leaves the other program's lock where it is: the wait for it times out.
    static_cast<void>(touchFile(signalPath(base)));
    noteSignalTime(base);
}

bool hudsonUnlockRequested(HudsonBase& base) {
    if (base.sharing() == BaseSharing::off) return false;
    HudsonLockState& s = base.lock();
    const std::optional<timespec> now = fileModifiedTime(signalPath(base));
    // A first appearance counts as a change, a vanished file does not; its absence is noted, so a
    // later signal counts again.
    const bool changed = now && !(s.signalTime && sameTime(*s.signalTime, *now));
    s.signalTime = now;
    return changed;
}
