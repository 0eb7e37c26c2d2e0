#include "tools/tools_frame.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "common/text/text_compare.h"
#include "platform/clock.h"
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

// The run the exit handler finishes: std::atexit takes no argument.
ToolsRun* exitingRun = nullptr;

void runExitHandler() {
    if (exitingRun) toolsExitHandler(*exitingRun);
}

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

bool matches(std::string_view word, std::string_view command, char shortForm) {
    return compareNoCase(word, command) == 0 || (word.size() == 1 && (word[0] & ~0x20) == shortForm);
}

bool asksForUsage(const char* arg) { return arg[0] == '?' || (arg[0] != '\0' && arg[1] == '?'); }

}  // namespace

int toolsMain(int argc, char** argv) {
    setProgramKind(ProgramKind::tools);
    initTimeZone();
    ToolsRun tools;
    tools.run.state.startTime = timeNow();
    tools.run.state.utcOffset = utcOffsetByReadBack(tools.run.state.startTime);
    exitingRun = &tools;
    std::atexit(runExitHandler);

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
    if (matches(word, "About", 'A')) {
        printAbout();
        return kExitOk;
    }
    const ToolEntry* command = nullptr;
    for (const ToolEntry& entry : kCommands)
        if (matches(word, entry.word, entry.shortForm)) command = &entry;
    if (!command) {
        printText(std::string(kToolsUsage) + "\n");
        return kExitOk;
    }
    if (argc > 2 && asksForUsage(argv[2]) && !command->usage.empty()) {
        printText(std::string(command->usage) + "\n");
        return kExitOk;
    }
    const SystemDirectory systemDir = findSystemDirectory(argv[0]);
    if (const std::string refusal = systemDirRefusal(systemDir); !refusal.empty()) {
        printText(refusal + "\n");
        return kExitConfigError;
    }
    tools.run.systemDir = systemDir.path;
    setRunName(command->word);
    toolsStartUp(tools);
    if (!command->body) {
        writeRunHeader(0);
        logPrintf(LOG_ALWAYS, "The %.*s command is not available in this version",
                  static_cast<int>(command->word.size()), command->word.data());
        std::exit(kExitConfigError);
    }
    const int code = command->body(tools, argc, argv);
    std::exit(code);  // the exit handler runs while the run still exists
}
