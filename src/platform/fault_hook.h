#pragma once
#ifdef TOLVO_FAULT_HOOK
#define TOLVO_FAULT_HOOK_BUILT 1
#else
#define TOLVO_FAULT_HOOK_BUILT 0
#endif
// A test hook at the file operations that make a run's work permanent (writes, syncs, truncations, renames and
// deletes). TOLVO_FAULT="kill:N" ends the process with SIGKILL at the Nth such operation, "fail:N" makes the Nth
// one and every Nth after it fail with EIO, "fail:N-M" the Nth to the Mth, "term:N" sends the process SIGTERM there,
// "stop:N" stops it there (SIGSTOP) until the test lets it go on with SIGCONT, to hold it at a chosen moment while
// another program acts. Unset, it costs one branch.

// Built only with TOLVO_FAULT_HOOK (test builds); elsewhere no operation ever fails through it.
inline constexpr bool kFaultHookBuilt = TOLVO_FAULT_HOOK_BUILT;

// True when this operation is to fail (errno is then EIO).
#if TOLVO_FAULT_HOOK_BUILT
[[nodiscard]] bool faultAtOperation();
#else
[[nodiscard]] inline bool faultAtOperation() { return false; }
#endif
