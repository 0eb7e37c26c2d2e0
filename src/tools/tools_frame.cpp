#include "tools/tools_frame.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "config/program_frame.h"
#include "platform/program_exit.h"
#include "platform/system_dir.h"
#include "tools/maint_command.h"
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

const ToolEntry kCommands[] = {
    {"Maint", 'M', kMaintUsage, maintCommand},
    {"Delete", 'D', {}, nullptr},
    {"Undelete", 'U', {}, nullptr},
    {"Move", 'V', {}, nullptr},
    {"Sort", 'T', {}, nullptr},
    {"Stat", 'S', {}, nullptr},
    {"Post", 'P', {}, nullptr},
    {"Export", 'E', {}, nullptr},
    {"Notify", 'N', {}, nullptr},
    {"MsgM", 'G', {}, nullptr},
    {"AddNew", 'W', {}, nullptr},
};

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
    if (argc > 2 && asksForUsage(argv[2]) && !command->usage.empty()) {
        printText(std::string(command->usage) + "\n");
        return kExitOk;
    }
    const SystemDirectory systemDir = findSystemDirectory(argv[0]);
    if (refusesSystemDirectory(systemDir)) return kExitConfigError;
    tools.run.systemDir = systemDir.path;
    setRunName(command->word);
    toolsStartUp(tools);
    if (!command->body) {
        writeRunHeader(0);
        return commandNotAvailable(command->word);
    }
    return command->body(tools, argc, argv);
}

}  // namespace

int toolsMain(int argc, char** argv) {
    ToolsRun tools;
    tools.run.state = startProgramRun(ProgramKind::tools);
    int code = kExitOk;
    try {
        code = runCommand(tools, argc, argv);
    } catch (const ProgramExit& exit) {
        if (exit.kind == ExitKind::fatal) removeToolsWorkFiles(tools);
        code = exit.code;
    }
    toolsExitHandler(tools);  // at every end, early or not
    return code;
}
