/*
 * Runs the built TolvoW64 as a separate process on a temporary system directory and checks what
 * surrounds its commands: usage texts, choice of directory, configuration, start-up checks, lock,
 * switches and log. The program sees only what is on disk, so a test that changes system.config
 * must call writeConfig before the run. Results are read from the exit code, the output and
 * tolvo.log. The failures tested here end with the same exit code, 4, so the text in the output is
 * what tells them apart.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/dispatch/usage_texts.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// dir must stay declared before system, which is built from its path; in that order the directory
// is also destroyed last. Each test gets a new pair.
struct FrameTest : testing::Test {
    TempDir dir;
    TestSystem system{dir.path()};

    ProgramResult tolvo(const std::vector<std::string>& args) { return runProgram(system, "TolvoW64", args); }
};

// The pipe carries standard output only, so callers add 2>&1 to see error texts. It is read to its
// end before pclose, which waits for the shell and gives its status.
std::string shellOutput(const std::string& command, int& exitCode) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    exitCode = WEXITSTATUS(pclose(pipe));
    return output;
}

}  // namespace

TEST_F(FrameTest, TextsThatEndWithExitCode0WithoutAConfiguration) {
    // No arguments and an unknown command both give the general usage. Commands are also taken in
    // lower case or by one letter, and the question mark works with or without a slash.
    struct Row {
        std::vector<std::string> args;
        std::string expected;
    } rows[] = {
        {{}, std::string(kGeneralUsage)},
        {{"?"}, std::string(kGeneralUsage)},
        {{"Frobnicate"}, std::string(kGeneralUsage)},
        {{"about"}, "About Tolvo:\n\n    Version          : Tolvo-W64-2.1.9.1-Beta20230216\n"},
        {{"A"},
         "    Compiled on      : 2023-02-16\n    Message bases    : JAM and Hudson\n"
         "    Max. areas       : 8000\n    Max. nodes       : 1024\n"},
        {{"toss", "?"}, std::string(kTossUsage)},
        {{"t", "/?"}, std::string(kTossUsage)},
        {{"scan", "?"}, std::string(kScanUsage)},
        {{"I", "?"}, std::string(kImportUsage)},
        {{"Pack", "?"}, std::string(kPackUsage)},
        {{"mgr", "?"}, std::string(kMgrUsage)},
    };
    for (const Row& r : rows) {
        const ProgramResult result = tolvo(r.args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(contains(result.output, r.expected)) << result.output;
        EXPECT_TRUE(contains(result.output, "Tolvo-W64-2.1.9.1-Beta20230216")) << "banner";
    }
    EXPECT_FALSE(fileExists(system.path("tolvo.log")));
}

TEST_F(FrameTest, BadConfigurationFilesEndWithExitCode4) {
    const std::string cfg = system.path("tolvo.cfg");
    // One byte less than a full record counts as unreadable, the same as no file. The last two
    // rows have the full length and differ only in their second byte: one is told to run Tolset,
    // the other must not be. Their strings are given a length, as a plain literal would end at the
    // leading zero byte.
    struct Row {
        std::string contents;  // empty: no file at all
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } rows[] = {
        {"", {"Can't read: " + cfg + "\n"}, {}},
        {std::string(kConfigRecordSize - 1, '\0'), {"Can't read: " + cfg + "\n"}, {}},
        {std::string("\0$", 2) + std::string(kConfigRecordSize - 2, '\0'),
         {"ERROR: tolvo.cfg is not created by Tolset 0.94 or later.\n", "Running Tolset will update the config files."},
         {}},
        {std::string("\0]", 2) + std::string(kConfigRecordSize - 2, '\0'),
         {"ERROR: tolvo.cfg is not created by Tolset 0.94 or later.\n"},
         {"Running Tolset"}},
    };
    for (const Row& r : rows) {
        ::unlink(cfg.c_str());
        if (!r.contents.empty()) dir.write("tolvo.cfg", r.contents);
        const ProgramResult result = tolvo({"Toss"});
        EXPECT_EQ(result.exitCode, 4) << result.output;
        for (const auto& line : r.lines) EXPECT_TRUE(contains(result.output, line)) << result.output;
        for (const auto& line : r.absent) EXPECT_FALSE(contains(result.output, line)) << result.output;
    }
}

TEST_F(FrameTest, TolvoSelectsTheSystemDirectoryElseTheProgramDirectoryWithItsConfiguration) {
    system.writeConfig();
    const std::string bin = programPath("TolvoW64");
    const std::string binDir = bin.substr(0, bin.rfind('/') + 1);
    int exitCode = 0;
    // TOLVO names the system directory; the program is started from elsewhere.
    std::string output = shellOutput("cd / && TOLVO='" + system.root + "' '" + bin + "' Mgr 2>&1", exitCode);
    EXPECT_TRUE(contains(output, "Mgr Active: ")) << output;
    // Without a usable TOLVO a directory of programs without tolvo.cfg is refused, and nothing is written there.
    const struct {
        std::string tolvo;
        std::string why;
    } refused[] = {
        {"unset TOLVO", "TOLVO is not set"},
        {"export TOLVO=/nonexistent/dir", "TOLVO=/nonexistent/dir is not a directory"},
    };
    // The shell stands in system.root, which does hold a tolvo.cfg, so a refusal also shows that
    // the current directory is not used in place of TOLVO.
    for (const auto& r : refused) {
        output = shellOutput("cd '" + system.root + "' && " + r.tolvo + " && '" + bin + "' Toss 2>&1", exitCode);
        EXPECT_EQ(exitCode, 4) << output;
        EXPECT_TRUE(contains(
            output, "TOLVO must name the system directory: " + r.why + ", and " + binDir + " holds no tolvo.cfg"))
            << output;
        EXPECT_FALSE(contains(output, "Can't read")) << output;
    }
    // The refused runs must not log beside the program. This check and the refusals need a program
    // directory with no tolvo.log or tolvo.cfg in it beforehand.
    EXPECT_NE(::access((binDir + "tolvo.log").c_str(), F_OK), 0);
    // A self-contained install: the program beside its tolvo.cfg runs there without TOLVO.
    ASSERT_EQ(shellOutput("cp '" + bin + "' '" + system.root + "/TolvoW64' 2>&1", exitCode), "");
    // Started from / with TOLVO unset, the copy can find its configuration only through its own
    // location.
    output = shellOutput("cd / && unset TOLVO && '" + system.root + "/TolvoW64' Mgr 2>&1", exitCode);
    EXPECT_TRUE(contains(output, "Mgr Active: ")) << output;
}

TEST_F(FrameTest, ARunWritesHeaderStampedLinesAndActiveLineInEveryStyle) {
    const std::string version = "Tolvo-W64-2.1.9.1-Beta20230216";
    // Style 1 opens with a row of stars and has the title on a line below it; style 4 splits
    // version and command over two lines. The others have both on one line, so there stamped looks
    // for a statistics line instead.
    struct Row {
        uint16_t style;
        std::string header;
        std::string stamped;
    } rows[] = {
        {0, ", " + version + " - Toss /A /B\n", "  Netmail: 0,"},
        {1, "**************************************************\n", "  " + version + " - Toss /A /B\n"},
        {2, "  " + version + " - Toss /A /B\n", "  Netmail: 0,"},
        {3, " TOLVO  " + version + " - Toss /A /B\n", " TOLVO  Netmail: 0,"},
        {4, ", " + version + "\n", "  Toss /A /B\n"},
    };
    for (const Row& r : rows) {
        ::unlink(system.path("tolvo.log").c_str());
        system.config.logStyle = r.style;
        system.writeConfig();
        // Given as /B /a, the switches must be logged as /A /B: in capitals and in order of
        // letter.
        const ProgramResult result = tolvo({"Toss", "/B", "/a"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(contains(result.output, "Tossing messages...")) << result.output;
        const std::string log = readFile(system.path("tolvo.log"));
        EXPECT_TRUE(contains(log, r.header)) << r.style << "\n" << log;
        EXPECT_TRUE(contains(log, r.stamped)) << r.style << "\n" << log;
        EXPECT_TRUE(contains(log, "Netmail: 0,  Personal: 0,  Hudson: 0,  JAMbase: 0\n")) << log;
        EXPECT_TRUE(contains(log, "Msgbase net: 0, echo: 0, dup: 0, bad: 0\n")) << log;
        EXPECT_TRUE(contains(log, "Toss Active: ")) << log;
    }
}

TEST_F(FrameTest, NoByteOfTheConfigurationChangesWithoutChanges) {
    // Values other than zero, so that a write-back that cleared them or counted the serial on
    // would show in the comparison. A Mgr run with nothing to do must not use up a serial.
    system.config.lastMsgIdSerial = 0x12345678;
    system.config.uplinks[3].uplink = FtnAddress{2, 5020, 1, 0};
    system.writeConfig();
    const std::string before = readFile(system.path("tolvo.cfg"));
    EXPECT_EQ(tolvo({"Mgr"}).exitCode, 0);
    EXPECT_EQ(readFile(system.path("tolvo.cfg")), before);
}

TEST_F(FrameTest, StartUpChecksMainAddressAndDirectories) {
    struct Row {
        void (*change)(TestSystem&);
        std::string expected;
    } rows[] = {
        {[](TestSystem& s) { s.config.akaList[0].address.zone = 0; }, "Main nodenumber not defined in Tolset!"},
        {[](TestSystem& s) { s.setDirectory(s.config.inboundPath, ""); },
         "Not all required subdirectories are defined in Tolset!"},
        {[](TestSystem& s) { ::rmdir(s.path("outbound").c_str()); }, "The outbound ["},
        {[](TestSystem& s) {
             // The path is defined first and its directory then removed, so the check fails on the
             // disk and not on a missing setting.
             s.setDirectory(s.config.sentEchoPath, "sentecho");
             ::rmdir(s.path("sentecho").c_str());
         },
         "The sent echomail ["},
    };
    for (const Row& r : rows) {
        // A new system for each row, so that a directory removed for one does not fail the next.
        TempDir fresh;
        TestSystem s(fresh.path());
        r.change(s);
        s.writeConfig();
        const ProgramResult result = runProgram(s, "TolvoW64", {"Scan"});
        EXPECT_EQ(result.exitCode, 4) << result.output;
        EXPECT_TRUE(contains(result.output, r.expected)) << result.output;
        EXPECT_TRUE(contains(readFile(s.path("tolvo.log")), r.expected));
    }
}

TEST_F(FrameTest, MissingMessageBaseDirectoryRunsWithoutLockThenFailsTheCheck) {
    ::rmdir(system.path("msgbase").c_str());
    // The lock file lives in msgbase, so without that directory the lock cannot be taken. The run
    // must still go on to the directory check, whose message says what is wrong, and not stop or
    // wait at the lock.
    system.writeConfig();
    const ProgramResult result = tolvo({"Toss"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(contains(result.output, "The message base [")) << result.output;
    EXPECT_TRUE(contains(result.output, "Please enter the required subdirectories first!"));
}

// A netmail directory that is missing keeps its own words; one that is there but cannot be opened says why.
TEST_F(FrameTest, AnUnopenableNetmailDirectorySaysWhy) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        std::string shown;
    };
    std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, "directory does not exist"},
        {"a file", [](const std::string& path) { std::ofstream(path) << "x"; },
         "directory can't be opened: Not a directory"},
        {"a link to itself", [](const std::string& path) { ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0); },
         "directory can't be opened: Too many levels of symbolic links"},
    };
    if (::geteuid() != 0)  // root opens it all the same
        cases.push_back({"no permission", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0), 0); },
                         "directory can't be opened: Permission denied"});
    system.writeConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string netmail = system.path("netmail");
        std::filesystem::remove_all(netmail);
        c.make(netmail);
        const ProgramResult result = tolvo({"Toss"});
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_TRUE(contains(result.output, "The netmail [netmail] ")) << result.output;
        EXPECT_TRUE(contains(result.output, c.shown)) << result.output;
        EXPECT_TRUE(contains(result.output, "Please enter the required subdirectories first!"));
        // remove_all deletes a link itself and does not follow it, so the link to itself goes too.
        std::filesystem::remove_all(netmail);
    }
}

TEST_F(FrameTest, SecondCopyWaitsForTheLockAndGivesUp) {
    // Short, so that the program gives up while the holder still sleeps its 30 seconds.
    system.config.activeTimeOut = 1;
    system.writeConfig();
    const std::string lockPath = system.path("msgbase/tolvo.loc");
    // The child writes a byte once it has the lock, and the parent blocks until it comes. Without
    // that, Toss could start first and find the lock free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        (void)!write(ready[1], "x", 1);
        sleep(30);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const ProgramResult waited = tolvo({"Toss"});
    // The end of the holder frees its lock, and waitpid makes sure it has ended before the second
    // run below.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(waited.exitCode, 4);
    EXPECT_TRUE(contains(waited.output, "Waiting for another copy of Tolvo, Tolkit or Tolset to finish..."));
    EXPECT_TRUE(
        contains(waited.output, "\nAnother copy of Tolvo, Tolkit or Tolset did not finish in time...\n\nExiting..."));
    EXPECT_FALSE(contains(waited.output, "Netmail: 0")) << "gave up before the command ran";

    // tolvo.loc is still there, but only a held lock counts, not the file.
    const ProgramResult free = tolvo({"Toss"});
    EXPECT_FALSE(contains(free.output, "Waiting for another copy")) << free.output;
    EXPECT_TRUE(contains(free.output, "Toss Active: ")) << free.output;
}

TEST_F(FrameTest, SwitchErrorsEndWithExitCode4) {
    // Without this the runs could end with 4 for want of a configuration and never reach the
    // switches.
    system.writeConfig();
    struct Row {
        std::vector<std::string> args;
        std::string expected;
    } rows[] = {
        {{"Toss", "/A", "plain"}, "Switches should be last on command line"},
        {{"Toss", "/S"}, "Illegal switch: /S"},
        {{"Mgr", "/Abc"}, "Illegal switch: /Abc"},
    };
    for (const Row& r : rows) {
        const ProgramResult result = tolvo(r.args);
        EXPECT_EQ(result.exitCode, 4) << result.output;
        EXPECT_TRUE(contains(result.output, r.expected)) << result.output;
    }
}
