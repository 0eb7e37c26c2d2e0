#pragma once
// The Pack command of TolvoW64: waiting netmail routed into packets and bundles, then the SMTP pass.
struct CommandRun;

// The command body (after start-up); switches /A /C /H /I /L /O are in run.switches.
[[nodiscard]] int packCommand(CommandRun& command, int argc, char** argv);
