/*
 * Runs the three commands that act on one board's messages. Each starts with refused(), resolves
 * its board arguments, logs what it is about to do and hands the work to runHudsonPass() with the
 * flag for its action. Delete alone also takes a JAM area, which goes to deleteJamArea(); the
 * other two end the run on one.
 */
#include "tools/hudson_maint/board_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "msgbase/hudson_maint/hudson_maint.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_maintain.h"
#include "msgbase/jam/jam_settings.h"
#include "tools/board_resolve.h"
#include "tools/hudson_maint/hudson_pass.h"
#include "tools/tools_run.h"
#include "tools/tools_usage.h"
#include "tools/tosser_work.h"

namespace {

// Showing the usage counts as success, so a call with too few arguments exits with kExitOk.
int usage(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::putchar('\n');
    std::fflush(stdout);
    return kExitOk;
}

// The start the three share: the usage when an argument is missing, the run header, a toss's leftovers. None:
// the command goes on.
std::optional<int> refused(const ToolsRun& tools, int argc, int needed, std::string_view usageText) {
    // needed counts the program name and the command too, so 3 means one argument. The test comes
    // before writeRunHeader(), so a bare usage call writes no run header.
    if (argc < needed) return usage(usageText);
    writeRunHeader(0);
    // Stops the command before a board is resolved or a base is changed.
    if (tosserWorkLeft(tools, "Maint", TosserWork::journals)) return kExitFileError;
    return std::nullopt;
}

// Every message that may be deleted goes, then the base is packed as Maint packs it.
int deleteJamArea(ToolsRun& tools, const ResolvedBoard& resolved) {
    const RunContext& run = tools.run;
    // Needs a result that is a JAM area. resolveBoard() fills in the area record whenever it sets
    // a JAM location, so the optional has a value here.
    const AreaRecord& area = *resolved.area;
    logPrintf(LOG_ALWAYS, "Deleting all messages in area %s (JAM base %s)", printableText(area.areaName.view()).c_str(),
              printableText(area.jamBase.view()).c_str());
    JamMaintainOptions options;
    // Only the kind of deletion is changed; the other options keep their defaults.
    options.deletion = JamDeletion::everyDeletable;
    const JamSettings settings = jamSettingsFromConfig(run.config, JamProgram::Tools);
    const JamMaintainRequest request{area, options, fieldText(run.config.sysopName),
                                     static_cast<uint32_t>(run.state.startTime + jamDateOffset()), settings.sharing};
    // The call needs a place for the saved bytes, but this command does not report them.
    int64_t saved = 0;
    // A base that cannot be opened or is damaged is an error here, as it is the only one asked
    // for. Maint passes over such a base and goes on with the next.
    switch (jamMaintainArea(request, saved)) {
        case JamMaintainResult::Rewritten: return kExitOk;
        case JamMaintainResult::WriteFailed: return kExitResources;
        case JamMaintainResult::NotOpened:
        case JamMaintainResult::Damaged: return kExitFileError;
    }
    // Reached only if the result is none of the listed values; it is then treated as a file error.
    return kExitFileError;
}

}  // namespace

int deleteCommand(ToolsRun& tools, int argc, char** argv) {
    if (const std::optional<int> code = refused(tools, argc, 3, kDeleteUsage)) return *code;
    // A plain board number is accepted as well as a name, and it always means a Hudson board.
    const ResolvedBoard resolved = resolveBoardArgument(tools, argv[2]);
    if (resolved.isJam()) return deleteJamArea(tools, resolved);
    const uint16_t board = requireHudsonBoard(resolved);
    // Logged before the pass, since a failure inside the pass ends the run and nothing after the
    // call would be written.
    logPrintf(LOG_ALWAYS, "Deleting all messages in Hudson board %u", static_cast<unsigned>(board));
    return runHudsonPass(tools, hudson_maint::kDeleteBoard, board);
}

int undeleteCommand(ToolsRun& tools, int argc, char** argv) {
    if (const std::optional<int> code = refused(tools, argc, 3, kUndeleteUsage)) return *code;
    const ResolvedBoard resolved = resolveBoardArgument(tools, argv[2]);
    // Tested before requireHudsonBoard(), which would report a bad tag where the real reason is
    // the kind of base.
    if (resolved.isJam()) fatalExit(kExitNoJamSupport, "This function does not yet support the JAM base");
    const uint16_t board = requireHudsonBoard(resolved);
    logPrintf(LOG_ALWAYS, "Undeleting all deleted messages in board %u", static_cast<unsigned>(board));
    return runHudsonPass(tools, hudson_maint::kUndelete, board);
}

int moveCommand(ToolsRun& tools, int argc, char** argv) {
    if (const std::optional<int> code = refused(tools, argc, 4, kMoveUsage)) return *code;
    // Both arguments are resolved and checked before the pass starts, so a wrong target ends the
    // run with no message moved.
    const ResolvedBoard from = resolveBoardArgument(tools, argv[2]);
    const ResolvedBoard to = resolveBoardArgument(tools, argv[3]);
    if (from.isJam() || to.isJam()) fatalExit(kExitNoJamSupport, "This function does not support the JAM base");
    const uint16_t oldBoard = requireHudsonBoard(from);
    const uint16_t newBoard = requireHudsonBoard(to);
    logPrintf(LOG_ALWAYS, "Moving all messages in board %u to board %u", static_cast<unsigned>(oldBoard),
              static_cast<unsigned>(newBoard));
    // The source board goes first, the target second; both are plain numbers, so swapping them
    // would compile and move the messages the other way.
    return runHudsonPass(tools, hudson_maint::kMoveBoard, oldBoard, newBoard);
}
