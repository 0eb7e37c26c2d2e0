// `cmake --install` into a prefix: every program, manual page, example and data file where a sysop looks for it,
// the manual pages rendered by man without a warning, and the installed programs' --help and --version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "shell_run.h"

namespace {

// Checks a finished install under a prefix fixed at build time; nothing here installs, so the
// prefix must be filled before the tests run. Two lists, programs() and manPages(), say what must
// be present and grow by one entry when the tools are built. Files are examined in place, while
// man and the programs run through runShell, the programs with TOLVO naming an empty scratch
// directory so that no real configuration plays a part.
const std::string kPrefix = TOLVO_INSTALL_PREFIX;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::vector<std::string> programs() {
    std::vector<std::string> list = {"TolvoW64", "TolconfW64"};
    // An ordinary condition, not #if, so the macro must have a value even in a build without the
    // tools.
    if (TOLVO_HAS_TOOLS) list.push_back("TolkitW64");
    return list;
}

std::vector<std::string> manPages() {
    std::vector<std::string> pages = {"man1/TolvoW64.1.gz", "man1/TolconfW64.1.gz", "man5/tolvo.cfg.5.gz",
                                      "man5/tolvo.ar.5.gz", "man5/tolvo.nod.5.gz",  "man5/tolvo.toml.5.gz"};
    if (TOLVO_HAS_TOOLS) pages.push_back("man1/TolkitW64.1.gz");
    return pages;
}

TEST(InstalledFiles, EveryProgramPageExampleAndDataFileIsInItsPlace) {
    for (const std::string& program : programs()) {
        struct stat st {};
        // Stops the test on failure, as st would hold only zeros for the mode check.
        ASSERT_EQ(::stat((kPrefix + "/bin/" + program).c_str(), &st), 0) << program;
        // Looks at the execute bit for others alone: mode 0755 passes, 0750 does not.
        EXPECT_TRUE(st.st_mode & S_IXOTH) << program << " is not executable for everyone";
    }
    for (const std::string& page : manPages()) EXPECT_TRUE(isRegularFile(kPrefix + "/share/man/" + page)) << page;
    for (const char* file :
         {"share/doc/tolvo/README.md", "share/doc/tolvo/examples/system.toml", "share/doc/tolvo/examples/tolvo.service",
          "share/doc/tolvo/examples/tolvo.timer", "share/doc/tolvo/examples/binkd-exec.conf"})
        EXPECT_TRUE(isRegularFile(kPrefix + "/" + file)) << file;
    EXPECT_EQ(readFile(kPrefix + "/share/tolvo/ftscprod.txt"), readFile(TOLVO_SOURCE_DIR "/data/ftscprod.txt"));
}

TEST(InstalledFiles, ExamplesNameTheInstalledProgramsAndKeepNoPlaceholders) {
    const std::string examples = kPrefix + "/share/doc/tolvo/examples/";
    for (const char* file : {"tolvo.service", "tolvo.timer", "binkd-exec.conf", "system.toml"}) {
        const std::string text = readFile(examples + file);
        // An empty text would pass the placeholder check below without proving anything.
        ASSERT_FALSE(text.empty()) << file;
        // CMake's @NAME@ placeholders stay in the text if a file is installed without being
        // configured.
        EXPECT_FALSE(has(text, "@CMAKE_") || has(text, "@PROJECT_")) << file;
    }
    const std::string service = readFile(examples + "tolvo.service");
    // The newline in the searched text ends the command, so extra arguments after Toss would fail.
    EXPECT_TRUE(has(service, "/bin/TolvoW64 Toss\n")) << service;
    EXPECT_TRUE(has(service, "/bin/TolvoW64 Scan\n")) << service;
    EXPECT_TRUE(has(service, "/bin/TolvoW64 Pack\n")) << "netmail from a reader leaves only with Pack";
    EXPECT_TRUE(has(service, "Environment=TOLVO=")) << service;
    // The dash makes systemd ignore a missing file.
    EXPECT_TRUE(has(service, "EnvironmentFile=-/etc/default/tolvo\n")) << service;
    // The leading newline demands the setting at the start of a line, so a commented-out #TOLVO=
    // does not count.
    EXPECT_TRUE(has(readFile(kPrefix + "/etc/default/tolvo"), "\nTOLVO=/srv/ftn\n"));
    const std::string exec = readFile(examples + "binkd-exec.conf");
    // The mark after each command is part of the match: a semicolon after Toss and Scan, a closing
    // quote after Pack.
    for (const char* command : {"/bin/TolvoW64 Toss;", "/bin/TolvoW64 Scan;", "/bin/TolvoW64 Pack'"})
        EXPECT_TRUE(has(exec, command)) << exec;
    EXPECT_TRUE(has(readFile(examples + "tolvo.timer"), "[Timer]\n"));
    EXPECT_TRUE(has(readFile(examples + "binkd-exec.conf"), "exec \"")) << "a binkd exec line";
}

// man renders each page without a warning of groff or man (stderr stays empty), and each has its sections.
TEST(ManPages, RenderWithoutWarningsAndHaveTheirSections) {
    for (const std::string& page : manPages()) {
        const std::string path = kPrefix + "/share/man/" + page;
        // With --warnings, man passes on groff's complaints, which arrive on stderr. MANWIDTH
        // fixes the line length, and an empty MAN_KEEP_FORMATTING has man strip the bold markup,
        // without which a heading might not be found as plain text.
        const ShellResult r = runShell("man --warnings -l " + shellQuoted(path), "MANWIDTH=80 MAN_KEEP_FORMATTING=");
        EXPECT_EQ(r.exitCode, 0) << page << ": " << r.err;
        EXPECT_EQ(r.err, "") << page;
        for (const char* section : {"NAME", "DESCRIPTION", "SEE ALSO"})
            EXPECT_TRUE(has(r.out, section)) << page << " has no " << section;
        // Section 1 pages describe programs, so they alone owe a synopsis, exit status and
        // examples.
        if (page.starts_with("man1/")) {
            for (const char* section : {"SYNOPSIS", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES"})
                EXPECT_TRUE(has(r.out, section)) << page << " has no " << section;
        }
    }
}

TEST(ManPages, TheTosserPageListsItsCommandsVariablesAndExitCodes) {
    const ShellResult r = runShell("man -l " + shellQuoted(kPrefix + "/share/man/man1/TolvoW64.1.gz"), "MANWIDTH=80");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* word : {"Toss", "Scan", "About", "TOLVO_ARCHIVERS", "QUICK", "TOLVO", "50", "Mail bomb"})
        EXPECT_TRUE(has(r.out, word)) << word;
}

// One run of a program; args stay separate so that each can be shell-quoted by itself.
struct OptionCase {
    std::string program;
    std::vector<std::string> args;
    std::string expected;  // a line of the text it prints
};

// What Linux users try first answers as the usage and About texts do, with exit code 0 and no configuration.
TEST(InstalledPrograms, AnswerHelpAndVersion) {
    const std::vector<OptionCase> cases = {
        {"TolvoW64", {"--help"}, "Enter 'Tolvo <command> ?' for more information about [parameters]"},
        {"TolvoW64", {"About"}, "    Max. nodes       : 1024"},
        {"TolvoW64", {"Toss", "--help"}, "    /B   Also scan bad message directory for valid echomail messages"},
        {"TolvoW64", {"Scan", "--help"}, "    /J   Scan JAM bases only"},
        {"TolconfW64", {"--help"}, "    TolconfW64 --load FILE [--check]"},
    };
    // Shared by all runs, so the check after the loop catches a file left by any one of them.
    TempDir empty;  // a system directory without tolvo.cfg
    for (const OptionCase& c : cases) {
        std::string command = shellQuoted(kPrefix + "/bin/" + c.program);
        for (const std::string& arg : c.args) command += " " + shellQuoted(arg);
        const ShellResult r = runShell(command, "TOLVO=" + shellQuoted(empty.path()));
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.out << r.err;
        EXPECT_TRUE(has(r.out, c.expected)) << command << " printed:\n" << r.out;
    }
    EXPECT_TRUE(listDirectory(empty.path()).empty()) << "nothing is written for --help or --version";
}

// --version is one line in the GNU form, the same for the three programs; About keeps its screen.
TEST(InstalledPrograms, VersionIsOneLineAndAboutItsScreen) {
    TempDir empty;
    const std::string env = "TOLVO=" + shellQuoted(empty.path());
    // Hides the function programs() inside this test.
    std::vector<std::string> programs{"TolvoW64", "TolconfW64"};
    if (TOLVO_HAS_TOOLS) programs.push_back("TolkitW64");
    for (const std::string& program : programs) {
        const ShellResult version = runShell(shellQuoted(kPrefix + "/bin/" + program) + " --version", env);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, program + " (Tolvo) 2.1.9.1\n");
    }
    const ShellResult about = runShell(shellQuoted(kPrefix + "/bin/TolvoW64") + " About", env);
    EXPECT_TRUE(has(about.out, "About Tolvo:\n\n    Version          : Tolvo-W64-2.1.9.1-Beta20230216\n")) << about.out;
    EXPECT_TRUE(has(about.out, "    Compiled on      : 2023-02-16\n")) << about.out;
    // Two exclusive options are refused with exit code 4, and the reason is expected on stderr
    // rather than stdout.
    const ShellResult both = runShell(shellQuoted(kPrefix + "/bin/TolconfW64") + " --help --version", env);
    EXPECT_EQ(both.exitCode, 4) << "one of the two";
    EXPECT_TRUE(has(both.err, "Only one of --dump, --load, --help and --version can be given")) << both.err;
}

}  // namespace
