/*
 * Connects the commands to the Hudson maintenance pass, using the board table in ToolsRun. The
 * table must be filled before either function is called, since both only read it.
 */
#include "tools/hudson_maint/hudson_pass.h"

#include <string>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "config/config_record.h"
#include "msgbase/hudson_maint/hudson_maint.h"
#include "tools/tools_run.h"
#include "tools/tosser_work.h"

void reportBoardConflicts(const ToolsRun& tools) {
    // Starts at 1 because entry 0 stands for no board.
    for (unsigned b = 1; b <= kHudsonBoards; ++b)
        if (tools.boards[b].uses > 1)
            logPrintf(LOG_ALWAYS, "Hudson board %u is given to %u areas or special boards", b,
                      static_cast<unsigned>(tools.boards[b].uses));
}

int runHudsonPass(const ToolsRun& tools, uint32_t flags, uint16_t board, uint16_t toBoard) {
    // Checked first, so that the base is not touched while a merge is outstanding.
    if (hudsonMergeLeft(tools, "Maint")) return kExitFileError;
    HudsonBoardSettingsTable settings{};
    for (unsigned b = 1; b <= kHudsonBoards; ++b) {
        const BoardEntry& entry = tools.boards[b];
        // The values are matched by position, so their order must follow the fields of the
        // settings type. A board nobody claimed goes in with uses 0.
        settings[b] = {entry.uses, entry.options, entry.daysOld, entry.daysRcvd, entry.maxMsgs};
    }
    const HudsonMaintRequest request{tools.run.config, settings, flags, board, toBoard, tools.run.state.startTime};
    maintainHudson(request);
    return kExitOk;
}
