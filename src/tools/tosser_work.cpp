/*
 * Detects unfinished tosser work by the mere presence of its files and logs the one that stops the
 * command. Journals in the system directory are tested first, then, if asked for, the Hudson merge
 * files; the appends of a killed tool are undone last, so a base that still awaits the tosser is
 * left untouched.
 */
#include "tools/tosser_work.h"

#include <optional>
#include <string>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "config/directory_setting.h"
#include "config/run_journals.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_temporary.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "tools/tools_run.h"

namespace {

// Only a negative size means absent, so an empty file counts as left over too.
bool left(const std::optional<std::string>& path, std::string_view command) {
    if (!path || fileSize(*path) < 0) return false;
    logPrintf(LOG_ALWAYS, "%s is left by an interrupted TolvoW64 run: run TolvoW64 first, then %.*s",
              printableText(*path).c_str(), static_cast<int>(command.size()), command.data());
    return true;
}

}  // namespace

bool hudsonMergeLeft(const ToolsRun& tools, std::string_view command) {
    std::string dir = tools.run.directory(tools.run.config.messageBasePath);
    if (dir.empty()) dir = ".";
    // Other programs may have spelled the set in capitals.
    return left(findExisting(dir, "msghdr.tlv"), command) || left(findExisting(dir, kHudsonMergeJournalName), command);
}

bool tosserWorkLeft(const ToolsRun& tools, std::string_view command, TosserWork what) {
    for (std::string_view name : kBaseJournalNames)
        if (left(tools.run.systemDir + std::string(name), command)) return true;
    if (what == TosserWork::journalsAndHudsonMerge && hudsonMergeLeft(tools, command)) return true;
    // A tool killed while appending to the Hudson base left a tail that goes before the base is read.
    const HudsonBase hudson(tools.run.config, tools.run.state.startTime);
    // Negated, because a successful undo leaves nothing that should stop the command.
    return !hudsonUndoToolAppends(hudson);
}
