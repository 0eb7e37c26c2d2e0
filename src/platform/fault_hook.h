#pragma once
// A test hook at the file operations that make a run's work permanent (writes, syncs, truncations, renames and
// deletes). TOLVO_FAULT="kill:N" ends the process with SIGKILL at the Nth such operation, "fail:N" makes the Nth
// one and every Nth after it fail with EIO, "term:N" sends the process SIGTERM there. Unset, it costs one branch.

// True when this operation is to fail (errno is then EIO).
bool faultAtOperation();
