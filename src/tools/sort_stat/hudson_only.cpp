/*
 * Ends the run when a command needs Hudson boards and none is in use.
 */
#include "tools/sort_stat/hudson_only.h"

#include <algorithm>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "tools/tools_run.h"

void refuseWithoutHudsonBoards(const ToolsRun& tools, std::string_view command) {
    // Entry 0 is passed over; begin() + 1 needs boards to hold at least one entry.
    const bool any =
        std::any_of(tools.boards.begin() + 1, tools.boards.end(), [](const BoardEntry& b) { return b.uses != 0; });
    if (!any)
        fatalExit(kExitNoJamSupport,
                  "The " + std::string(command) + " command does not support JAM bases (no area uses the Hudson base)");
}
