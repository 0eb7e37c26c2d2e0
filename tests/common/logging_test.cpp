/*
 * Checks what the log functions put on the screen and into the log files. The Logging tests point
 * the log at a temporary directory with configureLog, write to it, and then read back the file or
 * the captured screen. Settings, run name and version text are set by free functions and outlive a
 * test, so each test configures the log before it writes. Log text that holds the current time is
 * searched for parts, not compared whole.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "support/temp_dir.h"

namespace {

LogSettings settingsFor(const TempDir& dir, unsigned style, uint16_t mask) {
    LogSettings s;
    s.logFileName = dir.file("tolvo.log");
    s.logStyle = style;
    s.logMask = mask;
    return s;
}

}  // namespace

TEST(LogLinePrefix, EveryStyle) {
    // A fixed clock makes the prefixes exact; its 42 shows up only in style 4, as .042.
    const LogClock c{2024, 3, 5, 13, 7, 9, 42, 2};
    struct Row {
        unsigned style;
        const char* prefix;
    } rows[] = {
        {0, "  13:07:09  "},   {1, "05-Mar-24 13:07  "}, {2, "03/05/24 13:07  "}, {3, "> 05 Mar 24 13:07:09 TOLVO  "},
        {4, "13:07:09.042  "}, {9, "  13:07:09  "},  // unknown styles behave as FrontDoor
    };
    for (const Row& r : rows) EXPECT_EQ(logLinePrefix(r.style, c), r.prefix) << r.style;
    // An hour below 10 gets a blank and not a zero, so the prefix stays as wide as with 13.
    EXPECT_EQ(logLinePrefix(0, LogClock{2024, 3, 5, 7, 7, 9, 0, 2}), "   7:07:09  ");
}

TEST(Logging, CategoryRulesDecideWhatReachesTheLog) {
    TempDir dir;
    // With only LOG_INBOUND in the mask, category 0 and LOG_OUTBOUND reach just the screen,
    // LOG_NOSCREEN keeps its line off the screen, and LOG_ALWAYS goes to both.
    configureLog(settingsFor(dir, 4, LOG_INBOUND));
    testing::internal::CaptureStdout();
    logMessage("console only", 0);
    logMessage("inbound", LOG_INBOUND);
    logMessage("quiet inbound", LOG_NOSCREEN | LOG_INBOUND);
    logMessage("outbound", LOG_OUTBOUND);
    logMessage("always", LOG_ALWAYS);
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(screen, "console only\ninbound\noutbound\nalways\n");
    const std::string log = dir.read("tolvo.log");
    EXPECT_EQ(log.find("console only"), std::string::npos);
    EXPECT_NE(log.find("  inbound\n"), std::string::npos);
    EXPECT_NE(log.find("  quiet inbound\n"), std::string::npos);
    EXPECT_EQ(log.find("outbound"), std::string::npos);
    EXPECT_NE(log.find("  always\n"), std::string::npos);
}

TEST(Logging, MaskWithLogAlwaysWritesEveryCategoryButZero) {
    TempDir dir;
    configureLog(settingsFor(dir, 0, LOG_ALWAYS));
    testing::internal::CaptureStdout();
    logMessage("zero", 0);
    logMessage("exec", LOG_EXEC);
    // The text is dropped, but the call is needed: it ends the capture, and GoogleTest allows one
    // stdout capture at a time.
    testing::internal::GetCapturedStdout();
    const std::string log = dir.read("tolvo.log");
    EXPECT_EQ(log.find("zero"), std::string::npos);
    EXPECT_NE(log.find("exec"), std::string::npos);
}

TEST(Logging, RunHeaderPerStyle) {
    struct Row {
        unsigned style;
        const char* expectedStart;  // before the time-dependent parts
        const char* expectedText;
    } rows[] = {
        {0, "\n----------  ", "Tolvo-W64-x - Toss /A /B\n"},
        {1, nullptr, "**************************************************\n"},
        {2, nullptr, "  Tolvo-W64-x - Toss /A /B\n"},
        {3, "\n> ", "TOLVO  Tolvo-W64-x - Toss /A /B\n"},
        {4, "\n------------  ", "Tolvo-W64-x\n"},
    };
    for (const Row& r : rows) {
        // A new directory for each style, so the file holds this style's header alone.
        TempDir dir;
        configureLog(settingsFor(dir, r.style, LOG_STATS));
        setRunName("Toss");
        setLogVersionText("Tolvo-W64-x");
        setRunStartTime(1709640429);
        // Bits 0 and 1 are the switches /A and /B of the expected texts.
        writeRunHeader((1u << 0) | (1u << 1));
        const std::string log = dir.read("tolvo.log");
        if (r.expectedStart) {
            // rfind from position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(log.rfind(r.expectedStart, 0), 0u) << r.style << ": " << log;
        }
        EXPECT_NE(log.find(r.expectedText), std::string::npos) << r.style << ": " << log;
        // Style 4 has the run name and switches on a line of their own, not behind the version.
        if (r.style == 4) {
            EXPECT_NE(log.find("  Toss /A /B\n"), std::string::npos) << log;
        }
    }
}

TEST(Logging, NoHeaderWithEmptyMaskButLogAlwaysStillWritten) {
    TempDir dir;
    configureLog(settingsFor(dir, 4, 0));
    setRunName("Toss");
    writeRunHeader(0);
    // The mask of 0 holds the header back, while the LOG_ALWAYS line below is written in spite of
    // it.
    EXPECT_EQ(dir.read("tolvo.log"), "");
    testing::internal::CaptureStdout();
    logMessage("fatal detail", LOG_ALWAYS);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(dir.read("tolvo.log").find("fatal detail"), std::string::npos);
}

TEST(Logging, UnopenableLogWarnsAndSwitchesOff) {
    TempDir dir;
    LogSettings s = settingsFor(dir, 4, LOG_STATS);
    // The parent directories don't exist, so opening the log fails with the error text expected
    // below.
    s.logFileName = dir.file("missing/dir/tolvo.log");
    configureLog(s);
    testing::internal::CaptureStdout();
    writeRunHeader(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: Can't open log file\n" + s.logFileName + ": No such file or directory\n");
}

TEST(Logging, LogPrintfCutsAt1023Characters) {
    TempDir dir;
    configureLog(settingsFor(dir, 4, LOG_STATS));
    testing::internal::CaptureStdout();
    logPrintf(LOG_STATS, "%s", std::string(1500, 'x').c_str());
    const std::string screen = testing::internal::GetCapturedStdout();
    // The cut comes before the line end is added: 1500 characters give 1023 and a newline.
    EXPECT_EQ(screen, std::string(1023, 'x') + "\n");
}

// The early end unwinds to the caller (here the program's main) with the code and as a fatal one, after the
// objects on the way are gone.
TEST(Logging, FatalExitLogsErrorlevelAndUnwindsToMain) {
    TempDir dir;
    // The block runs in a child process, so its variables are lost to the test; the log and the
    // file "unwound" carry the results back.
    EXPECT_EXIT(
        {
            configureLog(settingsFor(dir, 4, LOG_ALWAYS));
            bool unwound = false;
            try {
                // The destructor sets the flag only if fatalExit throws; ending the process there
                // would skip it.
                struct Marks {
                    bool& unwound;
                    ~Marks() { unwound = true; }
                } marks{unwound};
                fatalExit(4, "Bad parameters");
            } catch (const ProgramExit& exit) {
                if (exit.kind == ExitKind::fatal && unwound) dir.write("unwound", "yes");
                // std::exit doesn't destroy the test's local TempDir, so the files are still there
                // for the checks.
                std::exit(exit.code);
            }
        },
        testing::ExitedWithCode(4), "");
    const std::string log = dir.read("tolvo.log");
    EXPECT_NE(log.find("  Bad parameters\n"), std::string::npos);
    EXPECT_NE(log.find("  Exiting with errorlevel 4\n"), std::string::npos);
    EXPECT_EQ(dir.read("unwound"), "yes");
}

TEST(Logging, AreaMgrLogGetsItsOpeningOnce) {
    TempDir dir;
    LogSettings s = settingsFor(dir, 4, LOG_STATS);
    s.areaMgrLogName = dir.file("areamgr.log");
    configureLog(s);
    setLogVersionText("Tolvo-W64-x");
    testing::internal::CaptureStdout();
    logAreaMgr("first");
    logAreaMgr("second");
    testing::internal::GetCapturedStdout();
    const std::string log = dir.read("areamgr.log");
    EXPECT_EQ(log.rfind("\n------------  ", 0), 0u) << log;
    EXPECT_NE(log.find("Tolvo-W64-x - AreaMgr\n"), std::string::npos);
    EXPECT_NE(log.find("  first\n"), std::string::npos);
    EXPECT_NE(log.find("  second\n"), std::string::npos);
    // The first opening has its 12 dashes at positions 1 to 12, after the newline at 0. From
    // position 5 only 8 of them are left, so a hit means a second opening.
    EXPECT_EQ(log.find("------------", 5), std::string::npos) << "opening written twice";
    EXPECT_EQ(dir.read("tolvo.log"), "");
}

// The log stays open for the run, yet every line is in the file when the call returns, in order, with the
// AreaMgr log's lines kept apart; a new configuration writes to its own file.
TEST(Logging, EachLineIsInTheFileWhenTheCallReturns) {
    TempDir dir;
    LogSettings s = settingsFor(dir, 4, LOG_STATS);
    s.areaMgrLogName = dir.file("areamgr.log");
    configureLog(s);
    testing::internal::CaptureStdout();
    logMessage("one", LOG_STATS);
    // Read while the log is still in use: a line held back in a buffer would be missing here.
    const std::string afterOne = dir.read("tolvo.log");
    logAreaMgr("request");
    logMessage("two", LOG_STATS);
    const std::string afterTwo = dir.read("tolvo.log");
    s.logFileName = dir.file("other.log");
    configureLog(s);
    logMessage("three", LOG_STATS);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(afterOne.find("  one\n"), std::string::npos) << afterOne;
    EXPECT_LT(afterTwo.find("  one\n"), afterTwo.find("  two\n")) << afterTwo;
    EXPECT_EQ(afterTwo.find("request"), std::string::npos) << afterTwo;
    EXPECT_NE(dir.read("areamgr.log").find("  request\n"), std::string::npos);
    // The new configuration leaves the old file as it was: "three" goes to other.log alone.
    EXPECT_EQ(dir.read("tolvo.log"), afterTwo);
    EXPECT_NE(dir.read("other.log").find("  three\n"), std::string::npos);
}

// A log removed or renamed during the run (rotated) is made again under its name for the next line.
TEST(Logging, ARemovedOrRenamedLogIsMadeAgain) {
    TempDir dir;
    configureLog(settingsFor(dir, 4, LOG_STATS));
    testing::internal::CaptureStdout();
    logMessage("first", LOG_STATS);
    // A handle kept open would follow the renamed file, and "second" would land in tolvo.log.1.
    ASSERT_EQ(std::rename(dir.file("tolvo.log").c_str(), dir.file("tolvo.log.1").c_str()), 0);
    logMessage("second", LOG_STATS);
    // Succeeds only if "second" has made tolvo.log again, and takes that line away with it.
    ASSERT_EQ(std::remove(dir.file("tolvo.log").c_str()), 0);
    logMessage("third", LOG_STATS);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(dir.read("tolvo.log.1").find("  first\n"), std::string::npos);
    EXPECT_EQ(dir.read("tolvo.log.1").find("second"), std::string::npos);
    EXPECT_EQ(dir.read("tolvo.log").find("second"), std::string::npos);
    EXPECT_NE(dir.read("tolvo.log").find("  third\n"), std::string::npos);
}

TEST(SwitchText, LettersInOrder) {
    EXPECT_EQ(switchText(0), "");
    // The letters follow the bit numbers, not the order written here: bit 0 gives A, bit 18 gives
    // S.
    EXPECT_EQ(switchText((1u << 1) | (1u << 0) | (1u << 18)), " /A /B /S");
}
