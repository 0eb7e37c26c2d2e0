#pragma once

// Exit codes (errorlevels) of the programs. POSIX passes only the low byte of a status.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitResources = 2;    // out of memory, missing rights or files
inline constexpr int kExitConfigError = 4;  // configuration, command line, lock time-out
inline constexpr int kExitMailBomb = 5;
inline constexpr int kExitHudsonUpdate = 50;  // run ended, final Hudson update failed
// Windows used 1000; 1000 mod 256 keeps low-byte ports of batch files working.
inline constexpr int kExitNoJamSupport = 232;

static_assert(kExitNoJamSupport <= 255 && kExitHudsonUpdate <= 255, "POSIX exit codes are 8 bits");
