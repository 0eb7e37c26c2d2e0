#include "tosser/dispatch/command_frame.h"

#include <sys/utsname.h>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/run/exit_codes.h"
#include "common/run/run_state.h"
#include "common/run/switch_parser.h"
#include "common/run/version_text.h"
#include "config/program_frame.h"
#include "config/run_context.h"
#include "config/startup.h"
#include "platform/program_exit.h"
#include "platform/signals.h"
#include "platform/system_dir.h"
#include "tosser/areamgr/mgr_command.h"
#include "tosser/dispatch/usage_texts.h"
#include "tosser/import/import_command.h"
#include "tosser/pack/pack_command.h"
#include "tosser/run/command_run.h"
#include "tosser/run/run_end.h"
#include "tosser/scan/scan_command.h"
#include "tosser/toss/toss_command.h"
#include "transport/bundles/busy_flags.h"
#include "transport/bundles/outbound_paths.h"

namespace {

using CommandBody = int (*)(CommandRun& command, int argc, char** argv);

struct TosserCommand {
    std::string_view word;
    char shortForm;
    uint32_t allowedSwitches;
    std::string_view usage;
    CommandBody body;  // nullptr: not built into this version
};

constexpr uint32_t switches(std::string_view letters) {
    uint32_t bits = 0;
    for (char c : letters) bits |= switchBit(c);
    return bits;
}

// The run names are the command words; each also answers to its first letter.
const TosserCommand kCommands[] = {
    {"Toss", 'T', switches("AB"), kTossUsage, tossCommand},
    {"Scan", 'S', switches("AEHJNS"), kScanUsage, scanCommand},
    {"Import", 'I', switches("A"), kImportUsage, importCommand},
    {"Pack", 'P', switches("ACHILO"), kPackUsage, packCommand},
    {"Mgr", 'M', 0, kMgrUsage, mgrCommand},
};

void printLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printBanner() {
    printLine(versionLong() + " - The FTN Echomail and Netmail Processor");
    printLine("Copyright (c) The Tolvo developers");
    printLine("");
}

void printAbout() {
    struct utsname system {};
    const std::string osName = uname(&system) == 0 ? system.sysname : "POSIX";
    std::printf(
        "About Tolvo:\n\n    Version          : %s\n    Operating system : %s\n    Compiled on      : %04u-%02u-%02u\n"
        "    Message bases    : JAM and Hudson\n    Max. areas       : %u\n    Max. nodes       : %u\n",
        versionLong().c_str(), osName.c_str(), kBuildYear, kBuildMonth, kBuildDay, 8000u, 1024u);
    std::fflush(stdout);
}

// Also "--help", as Linux users try first.
bool asksForCommandUsage(const char* arg) { return asksForUsage(arg) || (arg && std::string_view(arg) == "--help"); }

// Busy flags a killed run of ours left keep the mailer and our bundling off their nodes until they go.
void removeStaleBusyFlags(const RunContext& run) {
    const std::string outbound = run.directory(run.config.outboundPath);
    if (!outbound.empty())
        for (const OutboundDirectory& dir : outboundDirectories(outbound)) removeStaleOwnFlags(dir.path);
    const std::string semaphores = run.directory(run.config.semaphorePath);
    if (!semaphores.empty()) removeStaleOwnFlags(semaphores);
}

}  // namespace

int tolvoMain(int argc, char** argv) {
    RunState startState = startProgramRun(ProgramKind::tosser);
    ignoreBrokenPipe();
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        printLine(versionLine());
        return kExitOk;
    }
    const SystemDirectory systemDir = findSystemDirectory(argc > 0 ? argv[0] : nullptr);
    printBanner();

    if (argc < 2) {
        printLine(kGeneralUsage);
        return kExitOk;
    }
    const std::string_view word = argv[1];
    if (matchesCommandWord(word, "About", 'A')) {
        printAbout();
        return kExitOk;
    }
    const TosserCommand* command = findCommand<TosserCommand>(kCommands, word);
    if (!command) {  // --help too
        printLine(kGeneralUsage);
        return kExitOk;
    }
    if (argc > 2 && asksForCommandUsage(argv[2])) {
        printLine(command->usage);
        return kExitOk;
    }
    const uint32_t switchBits = parseSwitches(argc, argv, command->allowedSwitches);
    if (refusesSystemDirectory(systemDir)) return kExitConfigError;

    RunContext run;
    run.state = startState;
    run.systemDir = systemDir.path;
    installStopSignalHandlers();  // a stop while waiting for the program lock ends the run as one during it
    startUp(run, command->word, switchBits);
    removeStaleBusyFlags(run);
    // Lives through the run end: a fatal exit there still finds what the command holds.
    CommandRun commandRun(run);
    try {
        const int bodyExit = command->body ? command->body(commandRun, argc, argv) : commandNotAvailable(command->word);
        return finishRun(run, bodyExit);
    } catch (const ProgramExit& exit) {
        if (exit.kind == ExitKind::fatal && commandRun.savesDupesAtFatalExit) {
            commandRun.savesDupesAtFatalExit = false;  // a fatal exit in the save itself ends without it
            // Best effort on the way out: a failed save keeps the keys of the last save, as a killed run does.
            static_cast<void>(dupSave(commandRun.dupes));
        }
        throw;
    }
}
