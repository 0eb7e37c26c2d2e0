#pragma once
// The number of file descriptors this process may hold.
#include <cstddef>

// Beyond this many a process gains nothing but kernel memory per descriptor table.
inline constexpr size_t kDescriptorLimitCap = 65536;

// Raises the soft RLIMIT_NOFILE to the hard limit (at most kDescriptorLimitCap) and returns the soft limit now in
// effect, also when it could not be raised.
size_t raiseDescriptorLimit();
