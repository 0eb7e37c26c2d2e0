#pragma once
// What one run of the tools works with: the run context (configuration, lock, clock), the serial as loaded and
// the Hudson board table.
#include <cstdint>
#include <string>

#include "config/run_context.h"
#include "tools/board_table.h"

struct ToolsRun {
    RunContext run;
    uint32_t serialAtLoad = 0;  // 0 until the configuration is loaded
    BoardTable boards;
    std::string callerDir;  // the working directory the program was started in ('/' terminated), for file arguments
};

// Configuration, lock, directories and board table; returns only when the command may run.
void toolsStartUp(ToolsRun& tools);
// Writes a moved MSGID serial back, logs the active time and releases the lock. Safe to run at every exit.
void toolsExitHandler(ToolsRun& tools);
