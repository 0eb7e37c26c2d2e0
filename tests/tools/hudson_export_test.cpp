// TolkitW64 Export of one Hudson board into a text file, and how the tools' board arguments are resolved, on a
// real system directory with a base written byte by byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hudson_raw_base.h"
#include "jam_raw_base.h"
#include "platform/fault_hook.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// 79 characters, so with CR LF each rule line takes 81 bytes; the size sum for the long text
// relies on that.
const std::string kEquals(79, '=');
const std::string kDashes(79, '-');

HudsonSample message(uint8_t board, std::string subject, std::string text, uint8_t attribute = 0) {
    HudsonSample m;
    m.board = board;
    m.subject = std::move(subject);
    m.text = std::move(text);
    m.attribute = attribute;
    m.date = "02-16-23";
    m.time = "08:09";
    return m;
}

// Each test gets a fresh system with one area of every kind that the commands tell apart (Hudson,
// JAM, pass-through) and a raw Hudson base. dir must stay declared before system, because members
// are built in that order and system takes its path.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() : system(dir.path()) {
        // Comes before the files are written, since the length of the area records follows from
        // it.
        system.config.maxExports = 64;
        // Only bad mail and netmail boards 0 and 2 are set. Netmail board 1 and the duplicate
        // board stay unset for the error cases of the board name test.
        system.config.badBoard = 1;
        system.config.netmailBoard[0] = 3;
        system.config.netmailBoard[2] = 4;
        system.writeConfig();
        EXPECT_TRUE(writeAreaFile(system, {{.tag = "HUD.ONE", .board = 10},
                                           {.tag = "HUD.TWO", .board = 11},
                                           {.tag = "JAM.ONE", .board = 12, .jam = system.path("msgbase/jamone")},
                                           {.tag = "PASS.THRU"}}));
        // Longer than one Hudson text record, which holds at most 255 characters, so the export
        // has to join records without breaking the line.
        longLine = std::string(300, 'x');
        // Board 10 has four messages, of which "Gone" is deleted, so three are exported: First,
        // Secret and Empty. The others lie on boards that must not show up.
        writeRawHudson(
            system.path("msgbase/"),
            {message(10, "First",
                     "\x01MSGID: 2:5020/1 1234\rHello\x8Dsoft\r\nwrapped\r" + longLine + "\r\x01PATH: 5020/1"),
             message(11, "Other board", "not exported\r"), message(10, "Gone", "deleted\r", kHudsonDeleted),
             message(10, "Secret", "private\r", kHudsonPrivate), message(10, "Empty", ""),
             message(3, "Netmail", "for the sysop\r"), message(1, "Bad", "bad mail\r")});
        output = system.path("export.txt");
    }
    ProgramResult exportBoard(std::vector<std::string> args) {
        args.insert(args.begin(), "Export");
        return runProgram(system, "TolkitW64", args);
    }

    TempDir dir;
    TestSystem system;
    std::string longLine;
    std::string output;
};

TEST_F(ExportTest, WritesTheBoardsMessagesWithTheirHeaders) {
    const ProgramResult r = exportBoard({"HUD.ONE", output});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Exporting messages in board 10 to file " + output)) << r.output;
    // The header block in full, as it is without switches. Sender and addressee are the defaults
    // of the sample, as message() doesn't set them.
    const auto header = [](const std::string& subject) {
        return kEquals + "\r\nDate : 02-16-23 08:09\r\nFrom : Sender\r\nTo   : All\r\nSubj : " + subject + "\r\n" +
               kDashes + "\r\n";
    };
    // The kludges go (the last one, without its line end, ends the text), soft CR and CR LF end lines.
    const std::string expected = header("First") + "Hello\r\nsoft\r\nwrapped\r\n" + longLine + "\r\n\r\n\r\n" +
                                 header("Secret") + "private\r\n\r\n\r\n" + header("Empty") + "\r\n\r\n";
    // Compares the whole file byte by byte. Each text is followed by two CR LF, even an empty one,
    // which is why "Empty" ends in just those two.
    EXPECT_EQ(readFile(output), expected);
}

// /D, /F, /T and /S take away the date, from, to and subject lines, /X the text with its dashed
// line, /P the private messages, and /K shows kludges with "@" in place of the control byte.
TEST_F(ExportTest, SwitchesTakeLinesAwayOrShowKludges) {
    struct Case {
        std::vector<std::string> switches;
        std::string expected;
    };
    // With /P the three rule lines become two, as "Secret" is the one private message on the
    // board.
    const Case cases[] = {
        // Every part left out: a line of "=" a message.
        {{"/D", "/F", "/T", "/S", "/X"}, kEquals + "\r\n" + kEquals + "\r\n" + kEquals + "\r\n"},
        {{"/D", "/F", "/T", "/S", "/X", "/P"}, kEquals + "\r\n" + kEquals + "\r\n"},
        {{"/D", "/F", "/T", "/S", "/K"},
         kEquals + "\r\n" + kDashes + "\r\n@MSGID: 2:5020/1 1234\r\nHello\r\nsoft\r\nwrapped\r\n" +
             std::string(300, 'x') + "\r\n@PATH: 5020/1\r\n\r\n" + kEquals + "\r\n" + kDashes +
             "\r\nprivate\r\n\r\n\r\n" + kEquals + "\r\n" + kDashes + "\r\n\r\n\r\n"},
    };
    // All cases write to the same file, so the comparison also shows that an export replaces the
    // old contents and doesn't append.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"HUD.ONE", output};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        const ProgramResult r = exportBoard(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(readFile(output), c.expected) << c.switches.size();
    }
}

TEST_F(ExportTest, ALongTextIsCutAtAbout32000Characters) {
    const std::string text(40000, 'y');
    // The size sum below allows for one header, so this has to be the one message on the board.
    writeRawHudson(system.path("msgbase/"), {message(10, "Long", text)});
    ASSERT_EQ(exportBoard({"HUD.ONE", output, "/D", "/F", "/T", "/S"}).exitCode, 0);
    // Takes off what is not text: two rule lines of 81 bytes and the two CR LF at the end, 166
    // bytes in all.
    const size_t exported = readFile(output).size() - 2 * (79 + 2) - 4;
    EXPECT_GE(exported, 32000u);
    // The cut may come up to 254 characters late, less than one full text record of 255.
    EXPECT_LT(exported, 32000u + 255u);
}

// The board names of all the commands that take one, through Export (which takes no board numbers).
TEST_F(ExportTest, BoardNamesAndTheirErrors) {
    struct Case {
        std::string name;
        int exitCode;
        std::string text;
    };
    // Names work in any letter case. "@NETM" is netmail board 0 and "@net2" is netmail board 2,
    // which the fixture put on boards 3 and 4.
    const Case cases[] = {
        {"hud.one", 0, "Exporting messages in board 10"},
        {"@NETM", 0, "Exporting messages in board 3"},
        {"@net2", 0, "Exporting messages in board 4"},
        {"@bad", 0, "Exporting messages in board 1"},
        {"@net32", 4, "Bad or missing area tag"},
        {"@net1", 4, "Bad or missing area tag"},  // its AKA has no netmail board
        {"@dup", 4, "Bad or missing area tag"},   // no duplicate board configured
        {"10", 4, "Bad or missing area tag"},
        {"PASS.THRU", 4, "Pass-through area is not allowed"},
        {"JAM.ONE", 232, "This function does not yet support the JAM base"},
        {"NO.SUCH", 4, "Bad or missing area tag"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = exportBoard({c.name, output});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.text)) << c.name << "\n" << r.output;
    }
}

TEST_F(ExportTest, UsageAndMissingFiles) {
    const ProgramResult usage = exportBoard({"HUD.ONE"});
    // A missing file name prints the usage text and still counts as success.
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_TRUE(has(usage.output, "Tolkit Export <area name> <file name>")) << usage.output;
    // The headers stay in place, so this shows that one missing file of the base is enough to stop
    // the export.
    std::filesystem::remove(system.path("msgbase/msgtxt.bbs"));
    const ProgramResult missing = exportBoard({"HUD.ONE", output});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(has(missing.output, "Can't open message base files for input")) << missing.output;
    // The directory is new for each test, so an output file here could only come from the failed
    // export.
    EXPECT_FALSE(std::filesystem::exists(output));
    const ProgramResult badOutput = exportBoard({"HUD.ONE", system.path("no/such/dir/out.txt")});
    EXPECT_EQ(badOutput.exitCode, 1);
}

// A killed Export leaves its temporary beside the output; the next Export to that file removes it, and only
// temporaries of that file whose process is gone.
TEST_F(ExportTest, AKilledExportsTemporaryGoesAtTheNextExport) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    std::string left;
    // Kills the export at its first write, then at its second and so on, until a run dies while
    // its temporary exists; earlier kills may leave nothing behind.
    for (int n = 1; left.empty() && n <= 100; ++n) {
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        const ProgramResult killed = exportBoard({"HUD.ONE", output});
        unsetenv("TOLVO_FAULT");
        // Also stops the loop when n has passed the last write, because such a run would end
        // normally.
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;
        for (const auto& entry : std::filesystem::directory_iterator(system.path("")))
            if (entry.path().filename().string().starts_with("export.txt.tmp")) left = entry.path().filename();
    }
    ASSERT_FALSE(left.empty());
    // Cuts the process number out of the name. In "export.txt.tmp4321_0" ".tmp" is at 10 and '_'
    // at 18, so 4 characters from position 14 give "4321".
    const std::string deadPid = left.substr(left.find(".tmp") + 4, left.find('_') - left.find(".tmp") - 4);
    // The test's own process number, which is sure to be running during the export below.
    const std::string livePid = std::to_string(getpid());
    // The second name has the same dead process with another number behind '_': cleaning up goes
    // by file and process, not by that one name.
    const std::vector<std::string> removed = {left, "export.txt.tmp" + deadPid + "_7"};
    const std::vector<std::string> kept = {
        "export.txt.tmp" + livePid + "_0",  // a run still writing it
        "other.txt.tmp" + deadPid + "_0",   // another file's
        "export.txt.tmp" + deadPid,         // names not of our pattern
        "export.txt.tmp" + deadPid + "_0.bak",
        "export.txt.tmpx" + deadPid + "_0",
        "export.txt.tmp_0",
        "export.txt.tmp" + deadPid + "_",
        "Export.txt.tmp" + deadPid + "_0",  // another name, however alike
    };
    for (const std::string& name : removed) writeFile(system.path(name), "stale");
    for (const std::string& name : kept) writeFile(system.path(name), "keep");
    const ProgramResult again = exportBoard({"HUD.ONE", output});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(has(readFile(output), "Subj : Secret"));
    for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(system.path(name))) << name;
    // Checking the contents shows that these files were neither removed nor written over.
    for (const std::string& name : kept) EXPECT_EQ(readFile(system.path(name)), "keep") << name;
}

}  // namespace
