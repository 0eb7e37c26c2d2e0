/*
 * Takes and releases the lock that guards changes to a base, and counts each change in its header.
 * A writer calls jamHeaderLock, does its writes, then calls jamHeaderUpdate, which also unlocks;
 * jamHeaderUnlock alone serves a writer that leaves the header as it is. The mode kept in JamBases
 * is settled by the first conclusive lock attempt and steers the later calls.
 */
#include "msgbase/jam/jam_lock.h"

#include <unistd.h>
#include <cstdio>
#include <random>

#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_header_io.h"
#include "platform/clock.h"

namespace {

// Spreads the retries of competing writers so they do not wake in step.
unsigned retryPauseMs() {
    static std::minstd_rand random(static_cast<unsigned>(getpid()));
    // The remainder is 0 to 40, so a pause lasts 10 to 50 ms.
    return 10 + static_cast<unsigned>(random() % 41);
}

}  // namespace

LockResult jamLockWaiting(File& jhr, int64_t timeoutMs) {
    const int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        const LockResult result = lockRange(jhr.fd(), 0, 1);
        // The deadline is checked after the attempt, so a time-out of 0 still tries once.
        if (result != LockResult::Busy || monotonicMs() >= deadline) return result;
        sleepMs(retryPauseMs());
    }
}

bool jamHeaderLock(JamBases& bases, File& jhr) {
    if (bases.locking() == JamLocking::Off) return true;
    switch (jamLockWaiting(jhr, bases.settings().lockTimeoutMs)) {
        case LockResult::Locked: bases.setLocking(JamLocking::On); return true;
        case LockResult::Unsupported:
            if (bases.settings().sharing == BaseSharing::on) {
                std::fputs("\n", stdout);
                logMessage("SHARE is required when Message Base Sharing is enabled", LOG_ALWAYS);
                return false;
            }
            // Once a lock has succeeded, a base without lock support does not switch locking off
            // for the others.
            if (bases.locking() == JamLocking::Unknown) bases.setLocking(JamLocking::Off);
            return true;
        case LockResult::Busy:
        case LockResult::Failed: return false;
    }
    return false;
}

void jamHeaderUnlock(const JamBases& bases, File& jhr) {
    // A lock that stays goes with the descriptor when the base is closed.
    if (bases.locking() == JamLocking::On) static_cast<void>(unlockRange(jhr.fd(), 0, 1));
}

bool jamHeaderUpdate(const JamBases& bases, File& jhr, int activeChange) {
    JamBaseHeader header;
    bool ok = jamReadBaseHeader(jhr, header);
    if (ok) {
        ++header.modCounter;
        // A count another program left wrong is not made to wrap below zero.
        if (activeChange < 0 && header.activeMsgs < static_cast<uint32_t>(-activeChange))
            header.activeMsgs = 0;
        else
            header.activeMsgs += static_cast<uint32_t>(activeChange);
        ok = jamWriteBaseHeader(jhr, header);
    }
    // Unlocking before the write would let another program read the old counters and overwrite
    // these.
    jamHeaderUnlock(bases, jhr);
    return ok;
}
