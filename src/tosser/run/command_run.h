#pragma once
// What one command of the tosser owns for its run beside the configuration and the lock of its RunContext: the
// state of the message bases and of the outbound it works on. The command frame makes it after the start-up and
// hands it to the command body, which passes it down; nothing of it outlives the command.
#include "config/run_context.h"
#include "msgbase/jam/jam_bases.h"

struct CommandRun {
    explicit CommandRun(RunContext& runContext)
        : run(runContext), jam(jamSettingsFromConfig(runContext.config, JamProgram::Tosser)) {}
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    RunContext& run;
    JamBases jam;
};
