#include "tools/hudson_maint/hudson_pass.h"

#include <string>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/run_journals.h"
#include "msgbase/hudson_maint/hudson_maint.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "tools/tools_run.h"

void reportBoardConflicts(const ToolsRun& tools) {
    for (unsigned b = 1; b <= kHudsonBoards; ++b)
        if (tools.boards[b].uses > 1)
            logPrintf(LOG_ALWAYS, "Hudson board %u is given to %u areas or special boards", b,
                      static_cast<unsigned>(tools.boards[b].uses));
}

int runHudsonPass(const ToolsRun& tools, uint32_t flags, uint16_t board, uint16_t toBoard) {
    // Sharing mode's set of new messages, not yet merged: the merge appends behind the numbers it knew.
    const std::string baseDir = directorySetting(fieldText(tools.run.config.messageBasePath));
    if (const std::optional<std::string> left = findExisting(baseDir.empty() ? "." : baseDir, "msghdr.tlv")) {
        logPrintf(LOG_ALWAYS, "%s is left by an interrupted TolvoW64 run: run TolvoW64 first, then Maint",
                  printableText(*left).c_str());
        return kExitFileError;
    }
    HudsonBoardSettingsTable settings{};
    for (unsigned b = 1; b <= kHudsonBoards; ++b) {
        const BoardEntry& entry = tools.boards[b];
        settings[b] = {entry.uses, entry.options, entry.daysOld, entry.daysRcvd, entry.maxMsgs};
    }
    const HudsonMaintRequest request{tools.run.config, settings, flags, board, toBoard, tools.run.state.startTime};
    maintainHudson(request);
    return kExitOk;
}

// Its recovery goes by the sizes and places of the bases it recorded, which a rewrite would change under it
// (zeros written over messages, messages tossed again).
bool tosserWorkLeft(const ToolsRun& tools) {
    for (std::string_view name : kBaseJournalNames) {
        const std::string path = tools.run.systemDir + std::string(name);
        if (fileSize(path) >= 0) {
            logPrintf(LOG_ALWAYS, "%s is left by an interrupted TolvoW64 run: run TolvoW64 first, then Maint",
                      printableText(path).c_str());
            return true;
        }
    }
    return false;
}
