#pragma once
// The byte-range lock on byte 0 of a .jhr file that JAM programs take while they change a
// base, and the header update that ends every change.
#include "platform/file_handle.h"

enum class JamLocking { Unknown, On, Off };

// Decided by the first lock step of the run.
JamLocking jamLockingState();
// Back to Unknown (a new run, or tests).
void jamResetLockingState();

// The lock step. Waits up to the configured time-out (10-50 ms between tries) while
// another program holds the byte. A file system without locks: with message base sharing
// on, "SHARE is required when Message Base Sharing is enabled" and false; otherwise
// locking is switched off for the run and the step succeeds at once.
[[nodiscard]] bool jamHeaderLock(File& jhr);
// Releases the byte when locking is on; a failed unlock is ignored.
void jamHeaderUnlock(File& jhr);

// The header update step: re-reads the base header from disk (keeping what others
// changed), adds one to ModCounter, writes it back and releases the lock. False when the
// header could not be read or written; the lock is released either way.
[[nodiscard]] bool jamHeaderUpdate(File& jhr);
