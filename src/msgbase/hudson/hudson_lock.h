#pragma once
// The lock protocol of the shared Hudson base: byte 407 of msginfo.bbs is locked while the real files are updated,
// and "mbunlock.now" is touched by a program that wants the base, to make the holder give it up.
#include "platform/file_handle.h"

class HudsonBase;

inline constexpr const char* kHudsonUnlockSignal = "mbunlock.now";

// Opens msginfo.bbs (created when missing) and, in sharing mode or for the tools, locks byte 407, retrying for up
// to 14 seconds while another process holds it. 0 on success, 1 on failure (logged).
[[nodiscard]] int hudsonLockInfo(HudsonBase& base);
// Releases the lock (when taken) and closes msginfo.bbs.
void hudsonUnlockInfo(HudsonBase& base);
// msginfo.bbs as opened by hudsonLockInfo.
File& hudsonInfoFile(HudsonBase& base);

// Touches "mbunlock.now" and notes its new time, so that the own signal is not taken for another's.
void hudsonRequestUnlock(HudsonBase& base);
// Sharing mode only: whether "mbunlock.now" changed since it was last noted (the new time is noted).
[[nodiscard]] bool hudsonUnlockRequested(HudsonBase& base);
