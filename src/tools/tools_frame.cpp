/*
 * Carries a command line from the banner to the exit code. Requests for version, help, program
 * info and usage are answered first, without the configuration; only a real command goes on to the
 * system directory, the start-up and its body from the command table. toolsMain surrounds this
 * with a handler that turns a thrown ProgramExit into an exit code, and then runs the exit handler
 * on the normal and the early way out alike.
 */
#include "tools/tools_frame.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "config/program_frame.h"
#include "platform/paths.h"
#include "platform/program_exit.h"
#include "platform/system_dir.h"
#include "tools/addnew/add_new_command.h"
#include "tools/export/export_command.h"
#include "tools/hudson_maint/board_commands.h"
#include "tools/maint_command.h"
#include "tools/netmail/msgm_command.h"
#include "tools/notify/notify_command.h"
#include "tools/post/post_command.h"
#include "tools/sort_stat/sort_stat_commands.h"
#include "tools/tools_run.h"
#include "tools/tools_usage.h"

namespace {

using ToolCommand = int (*)(ToolsRun& tools, int argc, char** argv);

struct ToolEntry {
    std::string_view word;
    char shortForm;
    std::string_view usage;  // empty: the command prints no usage of its own yet
    ToolCommand body;        // nullptr: not built into this version
};

// Serves dispatch, the usage of single commands and --help. The short forms must differ from each
// other and from 'A', which runCommand tests for About before it looks here.
const ToolEntry kCommands[] = {
    {"Maint", 'M', kMaintUsage, maintCommand},
    {"Delete", 'D', kDeleteUsage, deleteCommand},
    {"Undelete", 'U', kUndeleteUsage, undeleteCommand},
    {"Move", 'V', kMoveUsage, moveCommand},
    {"Sort", 'T', kSortUsage, sortCommand},
    {"Stat", 'S', kStatUsage, statCommand},
    {"Post", 'P', kPostUsage, postCommand},
    {"Export", 'E', kExportUsage, exportCommand},
    {"Notify", 'N', kNotifyUsage, notifyCommand},
    {"MsgM", 'G', kMsgMUsage, msgmCommand},
    {"AddNew", 'W', kAddNewUsage, addNewCommand},
};

// --help: the usage's commands, split into what this version does and what it does not do yet.
std::string toolsHelp() {
    const std::string_view usage = kToolsUsage;
    // These two marks cut the usage into heading, command lines and closing text, so they must
    // stay in kToolsUsage.
    const size_t first = usage.find("   About");
    const size_t end = usage.find("\n\nEnter");
    std::string built, later;
    for (size_t at = first; at < end;) {
        const size_t eol = std::min(usage.find('\n', at), end);
        const std::string_view line = usage.substr(at, eol - at);
        // Command lines are indented by three blanks: in "   Maint     Message" the next blank is
        // at 8, which leaves the 5 characters "Maint".
        const std::string_view word = line.substr(3, line.find(' ', 3) - 3);
        // A word without a table row, such as About, counts as available.
        const ToolEntry* command = findCommand<ToolEntry>(kCommands, word);
        ((command && !command->body) ? later : built) += std::string(line) + "\n";
        at = eol + 1;
    }
    if (!later.empty()) built += "\nNot available in this version (they end with exit code 4):\n\n" + later;
    // Each command line already got its newline, so one of the two in front of "Enter" is skipped
    // and a single blank line remains.
    return std::string(usage.substr(0, first)) + built + std::string(usage.substr(end + 1));
}

// Written by length, because a string_view need not end in a NUL.
void printText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void printAbout() {
    std::printf(
        "About Tolkit:\n\n    Version          : %s\n    Operating system : POSIX\n"
        "    Compiled on      : %04u-%02u-%02u\n",
        versionLong().c_str(), kBuildYear, kBuildMonth, kBuildDay);
    std::fflush(stdout);
}

int runCommand(ToolsRun& tools, int argc, char** argv) {
    const std::string_view word = argc > 1 ? argv[1] : "";
    // Tested before the banner is printed, so that the version comes out without it.
    if (word == "--version") {
        printText(versionLine() + "\n");
        return kExitOk;
    }
    printText(versionLong() + " - The Fast Message Base Utility\nCopyright (c) The Tolvo developers\n\n");
    if (word == "--help") {
        printText(toolsHelp() + "\n");
        return kExitOk;
    }
    if (matchesCommandWord(word, "About", 'A')) {
        printAbout();
        return kExitOk;
    }
    const ToolEntry* command = findCommand<ToolEntry>(kCommands, word);
    if (!command) {
        printText(std::string(kToolsUsage) + "\n");
        return kExitOk;
    }
    // A command whose usage is empty isn't caught here and runs with the question as its argument.
    if (argc > 2 && asksForUsage(argv[2]) && !command->usage.empty()) {
        printText(std::string(command->usage) + "\n");
        return kExitOk;
    }
    const SystemDirectory systemDir = findSystemDirectory(argv[0]);
    if (refusesSystemDirectory(systemDir)) return kExitConfigError;
    tools.run.systemDir = systemDir.path;
    // Has to be taken before toolsStartUp, which enters the system directory; relative file
    // arguments refer to the place the user started from.
    tools.callerDir = absolutePath(".");
    setRunName(command->word);
    toolsStartUp(tools);
    // Such a command still passes the whole start-up, so a configuration error is reported ahead
    // of its absence.
    if (!command->body) {
        writeRunHeader(0);
        return commandNotAvailable(command->word);
    }
    return command->body(tools, argc, argv);
}

}  // namespace

int toolsMain(int argc, char** argv) {
    ToolsRun tools;
    // The start time in this state is used by toolsStartUp, so it is set before any command runs.
    tools.run.state = startProgramRun(ProgramKind::tools);
    int code = kExitOk;
    try {
        code = runCommand(tools, argc, argv);
    } catch (const ProgramExit& exit) {
        // Only a fatal exit settles the work files; other kinds just hand over their code. It
        // comes before the exit handler because that one gives up the lock.
        if (exit.kind == ExitKind::fatal) settleToolsWorkFiles(tools);
        code = exit.code;
    }
    toolsExitHandler(tools);  // at every end, early or not
    return code;
}
