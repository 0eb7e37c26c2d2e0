#pragma once

struct RunContext;

// Everything after a command body: statistics, rescan semaphores, error state and mail bomb exits, Active line,
// configuration write-back and lock release. Returns the exit code: bodyExitCode, or 50 when the final Hudson
// update failed.
[[nodiscard]] int finishRun(RunContext& run, int bodyExitCode);

// Rescan semaphores for the configured mailer.
void writeRescanSemaphores(const RunContext& run);
