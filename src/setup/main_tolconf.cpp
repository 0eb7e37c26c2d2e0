// TolconfW64: the setup program. The text configuration commands (--dump, --load) run without the screen.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/version_text.h"
#include "platform/paths.h"
#include "platform/program_exit.h"
#include "platform/system_dir.h"
#include "setup/migration/migration_command.h"
#include "setup/settings/opening_screen.h"
#include "setup/settings/setup_program.h"
#include "setup/text_config/text_commands.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "\n"
    "    TolconfW64 --dump [FILE] [--no-secrets]   the configuration as text (to stdout without FILE)\n"
    "    TolconfW64 --load FILE [--check]          the configuration files made from the text\n"
    "    TolconfW64 --import-fidoconfig FILE       addresses, links and areas of a fidoconfig file added\n"
    "    TolconfW64 --import-crashmail FILE        addresses, links and areas of a crashmail prefs file added\n"
    "    TolconfW64 --help | --version\n"
    "    TolconfW64 [/M] [/C]                      the full-screen setup program\n"
    "\n"
    "    --check        check the text and write nothing\n"
    "    --no-secrets   leave the passwords out; a load without them keeps the stored ones\n"
    "\n"
    "An import lists what it could not take in tolvo-import.txt in the system directory.\n"
    "The system directory is $TOLVO (or the program's directory when that holds a tolvo.cfg). A file\n"
    "written by --dump is created readable by its owner only.\n";

struct Options {
    enum class Command { none, dump, load, importFidoconfig, importCrashmail, help, version } command = Command::none;
    std::optional<std::string> file;
    bool check = false;
    bool noSecrets = false;
};

std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& problem) {
    Options o;
    std::vector<std::string_view> operands;  // FILE, wherever it stands among the options
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const auto setCommand = [&](Options::Command c) {
            if (o.command != Options::Command::none)
                problem = "Only one of --dump, --load, --help and --version can be given";
            o.command = c;
        };
        if (a == "--dump" || a == "--load") {
            setCommand(a == "--dump" ? Options::Command::dump : Options::Command::load);
        } else if (a == "--import-fidoconfig" || a == "--import-crashmail") {
            setCommand(a == "--import-fidoconfig" ? Options::Command::importFidoconfig
                                                  : Options::Command::importCrashmail);
        } else if (a == "--help") {
            setCommand(Options::Command::help);
        } else if (a == "--version") {
            setCommand(Options::Command::version);
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--no-secrets") {
            o.noSecrets = true;
        } else if (a.starts_with("--")) {
            problem = "Unknown option " + std::string(a);
        } else {
            operands.push_back(a);
        }
    }
    const bool imports =
        o.command == Options::Command::importFidoconfig || o.command == Options::Command::importCrashmail;
    const bool takesFile = o.command == Options::Command::dump || o.command == Options::Command::load || imports;
    // Without a text option the operands are the full-screen program's own arguments (/M, /C).
    if (problem.empty() && o.command != Options::Command::none && operands.size() > (takesFile ? 1u : 0u))
        problem = "Unexpected argument " + std::string(operands.back());
    if (takesFile && !operands.empty()) o.file = std::string(operands.front());
    if (problem.empty() && o.command == Options::Command::load && !o.file) problem = "--load needs a FILE";
    if (problem.empty() && imports && !o.file) problem = "An import needs a FILE";
    if (problem.empty() && o.check && o.command != Options::Command::load) problem = "--check goes with --load";
    if (problem.empty() && o.noSecrets && o.command != Options::Command::dump)
        problem = "--no-secrets goes with --dump";
    if (!problem.empty()) return std::nullopt;
    return o;
}

void printVersion() {
    setProgramKind(ProgramKind::setup);
    std::printf("%s\n", versionLine().c_str());
}

int tolconfMain(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string problem;
    const std::optional<Options> options = parseOptions(args, problem);
    if (!options) {
        std::fprintf(stderr, "%s\n\n%s", problem.c_str(), kUsage);
        return kExitConfigError;
    }
    switch (options->command) {
        case Options::Command::help: std::fputs(kUsage, stdout); return kExitOk;
        case Options::Command::version: printVersion(); return kExitOk;
        case Options::Command::none: return runSetupProgram(argc, argv);
        case Options::Command::dump:
        case Options::Command::load:
        case Options::Command::importFidoconfig:
        case Options::Command::importCrashmail: break;
    }
    const SystemDirectory systemDir = findSystemDirectory(argc > 0 ? argv[0] : nullptr);
    if (const std::string refusal = systemDirRefusal(systemDir); !refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return kExitConfigError;
    }
    if (systemDir.problem == SystemDirProblem::TolvoNotDirectory)
        std::fprintf(stderr, "TOLVO (%s) is not a directory; using %s\n", systemDir.rejected.c_str(),
                     systemDir.path.c_str());
    // A FILE is where the user named it; the configuration's relative directories are below the system directory.
    std::optional<std::string> file = options->file;
    if (file) file = absolutePath(*file);
    if (::chdir(systemDir.path.c_str()) != 0) {
        std::fprintf(stderr, "Can't change to the system directory %s: %s\n", systemDir.path.c_str(),
                     std::strerror(errno));
        return kExitResources;
    }
    if (options->command == Options::Command::importFidoconfig || options->command == Options::Command::importCrashmail)
        return migrationCommand(systemDir.path, *file,
                                options->command == Options::Command::importCrashmail ? MigrationSource::crashmail
                                                                                      : MigrationSource::fidoconfig);
    if (options->command == Options::Command::dump)
        return dumpCommand(systemDir.path, file, options->noSecrets ? SecretsInDump::leaveOut : SecretsInDump::include);
    const LoadMode mode = options->check ? LoadMode::checkOnly : LoadMode::replaceFiles;
    const int code = loadCommand(systemDir.path, *file, mode);
    if (code == kExitOk && mode == LoadMode::replaceFiles)
        std::printf("The configuration files are in %s\n", absolutePath(systemDir.path).c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    return runToExitCode([&] { return tolconfMain(argc, argv); });
}
