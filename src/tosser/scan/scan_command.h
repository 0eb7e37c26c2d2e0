#pragma once
// The Scan command of TolvoW64: local messages not sent yet are exported from the JAM bases and the Hudson base.
struct CommandRun;

// The command body (after start-up); switches /A /E /H /J /N /S are in run.switches.
[[nodiscard]] int scanCommand(CommandRun& command, int argc, char** argv);
