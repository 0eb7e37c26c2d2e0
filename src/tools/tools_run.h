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
    std::string callerDir;      // the working directory the program was started in ('/' terminated), for file arguments
    std::string hudsonBaseDir;  // set with the configuration ('/' terminated): a fatal exit settles it
};

// Configuration, lock, directories and board table; returns only when the command may run.
void toolsStartUp(ToolsRun& tools);
// What a fatal exit must not leave behind: the Hudson maintenance's work files, removed, or its renames finished
// where they had begun.
void settleToolsWorkFiles(const ToolsRun& tools);
// Writes a moved MSGID serial back, logs the active time and releases the lock. Run at every end of the program.
void toolsExitHandler(ToolsRun& tools);
