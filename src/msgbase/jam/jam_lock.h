#pragma once
// The byte-range lock on byte 0 of a .jhr file that JAM programs take while they change a
// base, and the header update that ends every change.
#include <cstdint>

#include "platform/file_handle.h"
#include "platform/locks.h"

class JamBases;

// Whether the bases of a run lock, decided by its first lock step (JamBases::locking).
enum class JamLocking { Unknown, On, Off };

// Tries the byte-0 lock of jhr until it is had or timeoutMs have passed (10-50 ms between tries); Busy when
// another program held it all the time.
[[nodiscard]] LockResult jamLockWaiting(File& jhr, int64_t timeoutMs);

// The lock step. Waits up to the configured time-out (10-50 ms between tries) while
// another program holds the byte. A file system without locks: with message base sharing
// on, "SHARE is required when Message Base Sharing is enabled" and false; otherwise
// locking is switched off for the run and the step succeeds at once.
[[nodiscard]] bool jamHeaderLock(JamBases& bases, File& jhr);
// Releases the byte when locking is on; a failed unlock is ignored.
void jamHeaderUnlock(const JamBases& bases, File& jhr);

// The header update step: re-reads the base header from disk (keeping what others
// changed), adds one to ModCounter (and activeChange to ActiveMsgs), writes it back and releases the lock. False when
// the header could not be read or written; the lock is released either way.
[[nodiscard]] bool jamHeaderUpdate(const JamBases& bases, File& jhr, int activeChange = 0);
