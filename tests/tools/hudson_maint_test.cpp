// TolkitW64 Maint, Delete, Undelete and Move on small Hudson bases written byte by byte, checked through an
// independent read of the five files: what stays, on which board, with which numbers, links and counts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hudson_raw_base.h"
#include "jam_raw_base.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/locks.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// What a case expects of one header after the run. The text is held apart from the subject because
// a command may change the subject and leave the body alone, as /R does.
struct Kept {
    unsigned board;
    std::string subject;
    bool deleted = false;
    std::string text = {};  // empty: the subject's text of msg()
};

// One row of the table that CommandsOnSmallBases runs: the base to write, the command line, and
// what must be there afterwards. The other tests use it just to feed setUp, so they leave args and
// after empty and make their own checks.
struct BoardCase {
    const char* name;
    std::vector<HudsonSample> messages;
    std::vector<std::string> args;
    std::vector<Kept> after;  // every header left, in file order
    // Each entry must occur somewhere in the program's output; an empty list checks no output at
    // all.
    std::vector<std::string> output = {};
    // Limits of HUD.ONE; HUD.TWO is written without them. Zero sets no limit: the case with
    // daysOld alone keeps its recent message although maxMsgs is 0.
    uint16_t maxMsgs = 0, daysOld = 0, daysRcvd = 0;
    uint16_t recoveryBoard = 0;
    bool staleInfo = false;          // msginfo.bbs counts nothing
    uint16_t options = kAreaActive;  // of HUD.ONE
    // At -1 there is no lastread.bbs at all. setUp stores the value in the low byte alone, so it
    // must stay below 256.
    int sysopLastread = -1;          // on board 10, in lastread.bbs
};

// The body is made from the subject, so a text that ends up under the wrong header shows in the
// comparison. The date is yesterday, which keeps the message clear of the 30-day limits used
// below.
HudsonSample msg(uint8_t board, std::string subject, uint8_t attribute = 0) {
    HudsonSample m;
    m.board = board;
    m.subject = std::move(subject);
    m.text = m.subject + " text\r";
    m.attribute = attribute;
    m.date = hudsonDateDaysAgo(1);
    return m;
}

HudsonSample dated(uint8_t board, std::string subject, int daysAgo, uint8_t attribute = 0) {
    HudsonSample m = msg(board, std::move(subject), attribute);
    m.date = hudsonDateDaysAgo(daysAgo);
    return m;
}

// Cases without /P keep deleted headers in the base with the deleted bit set, so these appear in
// the expected list too; with /P they are gone from it.
std::vector<BoardCase> boardCases() {
    std::vector<BoardCase> cases;
    // Board 10 holds a, b, c and d against a limit of 2, so the two oldest go and /P removes their
    // headers. The message x is on board 11, which has no limit, and keeps its place in file
    // order.
    cases.push_back({.name = "purge by count keeps the newest",
                     .messages = {msg(10, "a"), msg(10, "b"), msg(11, "x"), msg(10, "c"), msg(10, "d")},
                     .args = {"Maint", "/D", "/P", "/H"},
                     .after = {{11, "x"}, {10, "c"}, {10, "d"}},
                     .output = {"Deleted     : 2 msgs"},
                     .maxMsgs = 2});
    // With msginfo.bbs zeroed, its count for board 10 is 0, which is under the limit of 2.
    // Deleting a is possible only if the three headers themselves are counted.
    cases.push_back({.name = "purge by count goes by the messages there, not a stale msginfo.bbs",
                     .messages = {msg(10, "a"), msg(10, "b"), msg(10, "c")},
                     .args = {"Maint", "/D", "/P", "/H"},
                     .after = {{10, "b"}, {10, "c"}},
                     .maxMsgs = 2,
                     .staleInfo = true});
    // Both 40-day messages are past 30 days, but the limit belongs to board 10, so the one on
    // board 11 stays.
    cases.push_back({.name = "purge by days old",
                     .messages = {dated(10, "old", 40), dated(10, "new", 2), dated(11, "other", 40)},
                     .args = {"Maint", "/D", "/P", "/H"},
                     .after = {{10, "new"}, {11, "other"}},
                     .daysOld = 30});
    // Each of the two survivors fails one condition: "unread" is 40 days old but not received,
    // "fresh" is received but 1 day old.
    cases.push_back({.name = "purge by days received takes only received messages",
                     .messages = {dated(10, "read", 40, kHudsonReceived), dated(10, "unread", 40),
                                  dated(10, "fresh", 1, kHudsonReceived)},
                     .args = {"Maint", "/D", "/H"},
                     .after = {{10, "read", true}, {10, "unread"}, {10, "fresh"}},
                     .daysRcvd = 30});
    // Board 20 is in no area of the file; naming it in the configuration is enough. Without /X,
    // board 0 counts as one more undefined board and is recovered as well.
    cases.push_back({.name = "undefined boards go to the recovery board",
                     .messages = {msg(10, "kept"), msg(77, "lost"), msg(0, "nowhere")},
                     .args = {"Maint", "/C", "/H"},
                     .after = {{10, "kept"}, {20, "lost"}, {20, "nowhere"}},
                     .output = {"Recovered   : 2 msgs"},
                     .recoveryBoard = 20});
    // The deleted header keeps its board number 77: it is marked where it stands, not moved first.
    cases.push_back({.name = "without a recovery board they are deleted",
                     .messages = {msg(10, "kept"), msg(77, "lost")},
                     .args = {"Maint", "/C", "/H"},
                     .after = {{10, "kept"}, {77, "lost", true}},
                     .output = {"Recov'd/del : 1 msgs"}});
    {
        // Built as a named variable because the record numbers have to be spoiled after msg() has
        // made the messages. Two of the three headers must go, for different reasons, and just one
        // of them counts as crosslinked.
        BoardCase c{.name = "a header pointing past the text is deleted, crosslinked text dropped",
                    .messages = {msg(10, "good"), msg(10, "past"), msg(10, "twin")},
                    .args = {"Maint", "/P", "/H"},
                    .after = {{10, "good"}},
                    .output = {"Crosslinked : 1 msgs (fixed)"}};
        // Three short texts fill far fewer than 500 records, so this start lies beyond the end of
        // the text file.
        c.messages[1].startRec = 500;
        c.messages[2].startRec = 0;  // shares the first message's record
        cases.push_back(c);
    }
    // The 482 bytes are what one message with a one-record text takes in the Hudson files: 187 in
    // the header file, 3 in the index, 36 in the to-index and 256 in the text file.
    cases.push_back({.name = "deleted messages are packed away",
                     .messages = {msg(10, "a"), msg(10, "gone", kHudsonDeleted), msg(11, "b")},
                     .args = {"Maint", "/P", "/H"},
                     .after = {{10, "a"}, {11, "b"}},
                     .output = {"Already del.: 1 msgs", "Space saved (Hudson) : 482 bytes"}});
    // /X marks both faulty messages deleted and repairs neither field, so the second one still
    // shows board 0. The lambda is there to change one field inside the initializer list.
    cases.push_back({.name = "bad dates and bad boards with /X",
                     .messages = {msg(10, "a"),
                                  [] {
                                      HudsonSample m = msg(10, "undated");
                                      m.date = "xx-yy";
                                      return m;
                                  }(),
                                  msg(0, "board zero")},
                     .args = {"Maint", "/X", "/H"},
                     .after = {{10, "a"}, {10, "undated", true}, {0, "board zero", true}},
                     .output = {"Bad dates   : 1 msgs (fixed)", "Bad board # : 1 msgs (fixed)"}});
    // Delete sets the deleted bit and packs nothing: all three headers remain. The tag is turned
    // into board 10 through the area file.
    cases.push_back({.name = "Delete of a board by its tag",
                     .messages = {msg(10, "a"), msg(11, "b"), msg(10, "c")},
                     .args = {"Delete", "HUD.ONE"},
                     .after = {{10, "a", true}, {11, "b"}, {10, "c", true}},
                     .output = {"Deleting all messages in Hudson board 10", "Deleted     : 2 msgs"}});
    // Here the board is given by number instead of by tag. The deleted message on board 11 shows
    // that the command does not reach beyond the board named.
    cases.push_back({.name = "Undelete of one board only",
                     .messages = {msg(10, "a", kHudsonDeleted), msg(11, "b", kHudsonDeleted), msg(10, "c")},
                     .args = {"Undelete", "10"},
                     .after = {{10, "a"}, {11, "b", true}, {10, "c"}},
                     .output = {"Undeleted   : 1 msgs"}});
    // The headers keep their file order and just the board changes, so the moved messages end up
    // around b, not behind it. The test loop checks the unmoved bits for this case.
    cases.push_back({.name = "Move into a board that has messages clears the unmoved bits",
                     .messages = {msg(10, "a", kHudsonUnmovedEchomail | kHudsonLocal), msg(11, "b"), msg(10, "c")},
                     .args = {"Move", "HUD.ONE", "HUD.TWO"},
                     .after = {{11, "a"}, {11, "b"}, {11, "c"}},
                     .output = {"Moving all messages in board 10 to board 11"}});
    // Repeated prefixes go together with the extra space behind them, and "(R)" counts as one too.
    // The texts are spelled out because the bodies still contain the old subjects.
    cases.push_back(
        {.name = "Re: prefixes are taken off with /R",
         .messages = {msg(10, "Re: Re:  Hello"), msg(10, "(R) World")},
         .args = {"Maint", "/R", "/H"},
         .after = {{10, "Hello", false, "Re: Re:  Hello text\r"}, {10, "World", false, "(R) World text\r"}}});
    {
        // The first record is short but not the last: the text ends there, the record behind it is dropped.
        BoardCase c{.name = "a bad text length is fixed with /T",
                    .messages = {msg(10, "short"), msg(10, "gone", kHudsonDeleted)},
                    .args = {"Maint", "/T", "/P", "/H"},
                    .after = {{10, "short"}},
                    .output = {"Bad txt len : 1 msgs (fixed)"}};
        // The text fits one record, but the header now claims two, so it also lays claim to the
        // record of the deleted message behind it.
        c.messages[0].numRecs = 2;
        cases.push_back(c);
    }
    // Both messages are past the 30-day limit, so the SysOp's pointer alone decides which of them
    // goes.
    cases.push_back({.name = "Keep SysOp spares what the SysOp has not read",
                     .messages = {dated(10, "read", 40), dated(10, "unread", 40)},
                     .args = {"Maint", "/D", "/H"},
                     .after = {{10, "read", true}, {10, "unread"}},
                     .daysOld = 30,
                     .options = kAreaActive | kAreaKeepSysop,
                     .sysopLastread = 2});
    // Without /X an unreadable date is reported and the message stays, while a message with a
    // readable old date is still purged in the same run.
    cases.push_back({.name = "an undated message is not old",
                     .messages = {dated(10, "old", 40),
                                  [] {
                                      HudsonSample m = msg(10, "undated");
                                      m.date = "13-45-xx";
                                      return m;
                                  }()},
                     .args = {"Maint", "/D", "/H"},
                     .after = {{10, "old", true}, {10, "undated"}},
                     .output = {"Bad date in message base: message #2 in board #10"},
                     .daysOld = 30});
    // Both messages are on undefined boards, yet /X takes the first before /C gets to it. If
    // recovery came first, "board zero" would turn up live on board 20.
    cases.push_back({.name = "a message /X deleted is not recovered",
                     .messages = {msg(0, "board zero"), msg(77, "undefined")},
                     .args = {"Maint", "/X", "/C", "/H"},
                     .after = {{0, "board zero", true}, {20, "undefined"}},
                     .output = {"Bad board # : 1 msgs (fixed)", "Recovered   : 1 msgs"},
                     .recoveryBoard = 20});
    // The recovery board is the board of HUD.ONE as well. This is a warning: the run still ends
    // with exit code 0 and the message is untouched.
    cases.push_back({.name = "a board given twice is reported",
                     .messages = {msg(10, "a")},
                     .args = {"Maint", "/H"},
                     .after = {{10, "a"}},
                     .output = {"Hudson board 10 is given to 2 areas or special boards"},
                     .recoveryBoard = 10});
    cases.push_back({.name = "Undelete of every board with /U",
                     .messages = {msg(10, "a", kHudsonDeleted), msg(11, "b", kHudsonDeleted)},
                     .args = {"Maint", "/U", "/H"},
                     .after = {{10, "a"}, {11, "b"}},
                     .output = {"Undeleted   : 2 msgs"}});
    return cases;
}

// Each test gets its own temporary directory and so its own configuration, area file and base.
class HudsonMaintTest : public ::testing::Test {
protected:
    HudsonMaintTest() : system(dir.path()) {}

    // Not gtest's SetUp: each test calls it with its own case, and the table test calls it again
    // for every row in the same directory. So it also has to clear what the row before left
    // behind.
    void setUp(const BoardCase& c) {
        system.config.maxExports = 64;
        // Set high so that the small bases do not renumber by themselves;
        // AutoRenumberAndAUsersFileOfTheWrongSize sets it to 0 for the opposite.
        system.config.autoRenumber = 32000;
        system.config.recoveryBoard = c.recoveryBoard;
        system.writeConfig();
        std::filesystem::remove(system.path("tolvo.ar"));
        AreaSetup one{.tag = "HUD.ONE", .board = 10, .options = c.options};
        one.maxMsgs = c.maxMsgs;
        one.daysOld = c.daysOld;
        one.daysRcvd = c.daysRcvd;
        ASSERT_TRUE(writeAreaFile(system, {one, {.tag = "HUD.TWO", .board = 11}}));
        writeRawHudson(system.path("msgbase/"), c.messages);
        // Has to come after writeRawHudson, as it replaces the msginfo.bbs belonging to the base
        // just written.
        if (c.staleInfo) writeFile(system.path("msgbase/msginfo.bbs"), std::string(sizeof(HudsonInfo), '\0'));
        std::filesystem::remove(system.path("msgbase/lastread.bbs"));
        if (c.sysopLastread >= 0) {
            // One user's record: 200 boards of two bytes each. Board b is at byte (b - 1) * 2, so
            // board 10 starts at byte 18.
            std::string lastread(400, '\0');
            lastread[9 * 2] = static_cast<char>(c.sysopLastread);
            writeFile(system.path("msgbase/lastread.bbs"), lastread);
        }
    }

    // Must stay ahead of system: members are built in the order they are declared, and system's
    // constructor takes dir.path().
    TempDir dir;
    TestSystem system;
};

TEST_F(HudsonMaintTest, CommandsOnSmallBases) {
    for (const BoardCase& c : boardCases()) {
        SCOPED_TRACE(c.name);
        setUp(c);
        const ProgramResult r = runProgram(system, "TolkitW64", c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        for (const std::string& line : c.output) EXPECT_TRUE(has(r.output, line)) << line << "\n" << r.output;
        const RawHudson base = readRawHudson(system.path("msgbase/"));
        EXPECT_EQ(rawHudsonFaults(base), "");
        // An ASSERT, because the loop below uses positions in the expected list to index the
        // headers.
        ASSERT_EQ(base.headers.size(), c.after.size()) << r.output;
        for (size_t n = 0; n < c.after.size(); ++n) {
            const HudsonHeader& h = base.headers[n];
            EXPECT_EQ(unsigned{h.board}, c.after[n].board) << n;
            EXPECT_EQ(rawSubject(h), c.after[n].subject) << n;
            EXPECT_EQ((h.msgAttr & kHudsonDeleted) != 0, c.after[n].deleted) << n;
            // The text of a deleted message is not compared; the case expects just its header,
            // with board and subject.
            if (!c.after[n].deleted) {
                const std::string& text = c.after[n].text;
                EXPECT_EQ(rawText(base, h), text.empty() ? c.after[n].subject + " text\r" : text) << n;
            }
            if (c.args[0] == "Move") {
                EXPECT_EQ(h.msgAttr & (kHudsonUnmovedEchomail | kHudsonUnmovedNetmail), 0) << n;
            }
        }
        // Checked after every command, also those that do not pack: neither a work file nor the
        // journal may outlive a run that succeeded.
        for (const char* work : {"msghdr.$$$", "msgtxt.$$$", "msginfo.$$$", "msgmaint.jnl"})
            EXPECT_FALSE(std::filesystem::exists(system.path(std::string("msgbase/") + work))) << work;
    }
}

// lastread.bbs of two users and a users.bbs of short records, both pointing at messages of board 10.
std::string pointerFile(const std::vector<std::pair<size_t, uint16_t>>& values, size_t size) {
    // Puts each value at its byte offset as a 16-bit number, low byte first, and leaves the rest
    // zero: {18, 40} gives byte 18 the value 40 and byte 19 the value 0. Each offset plus one must
    // be below size.
    std::string bytes(size, '\0');
    for (const auto& [at, value] : values) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
    return bytes;
}

// Numbers 10 to 60 in steps of ten, with 40 deleted and packed away, become 1 to 5: 10, 20, 30,
// 50, 60 turn into 1, 2, 3, 4, 5. The pointers in both user files must follow the same mapping.
TEST_F(HudsonMaintTest, RenumberingMovesTheUsersPointersAndRelinksTheChains) {
    BoardCase c{.name = "renumber", .messages = {}, .args = {}, .after = {}};
    // The replies differ from "Topic" in prefix and in its letter case, so linking has to ignore
    // both to join the three.
    for (const char* subject : {"Topic", "Other", "Re: Topic", "gone", "RE: topic", "Other"})
        c.messages.push_back(msg(10, subject, std::string(subject) == "gone" ? kHudsonDeleted : 0));
    c.messages[1].board = 11;
    c.messages[5].board = 11;
    // Steps of ten keep the old numbers apart from the new 1 to 5, so a pointer or number that was
    // not translated cannot pass for a right one.
    for (size_t n = 0; n < c.messages.size(); ++n) c.messages[n].number = static_cast<int16_t>(10 * (n + 1));
    setUp(c);
    const std::string base = system.path("msgbase/");
    // SysOp on board 10 at the deleted 40 (-> the message before it, 30 -> 3), a second user at 50 -> 4.
    writeFile(base + "lastread.bbs", pointerFile({{9 * 2, 40}, {400 + 9 * 2, 50}, {400 + 10 * 2, 60}}, 800));
    // Two records of 158 bytes, each with its pointer at byte 130. They hold 20 and 60, the second
    // and the last message, which become 2 and 5.
    writeFile(base + "users.bbs", pointerFile({{130, 20}, {158 + 130, 60}}, 2 * 158));
    const ProgramResult r = runProgram(system, "TolkitW64", {"Maint", "/N", "/P", "/H"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Updating lastread.bbs...")) << r.output;
    const RawHudson after = readRawHudson(base);
    EXPECT_EQ(rawHudsonFaults(after), "");
    // Must hold before the fixed loop over five headers below.
    ASSERT_EQ(after.headers.size(), 5u);
    struct Expect {
        int16_t number, prev, next;
    };
    // Topic (1) <- Re: Topic (3) <- RE: topic (4) on board 10; Other (2) <- Other (5) on board 11.
    const Expect expected[] = {{1, 0, 3}, {2, 0, 5}, {3, 1, 4}, {4, 3, 0}, {5, 2, 0}};
    for (size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(int{after.headers[n].msgNum}, expected[n].number) << n;
        EXPECT_EQ(int{after.headers[n].prevReply}, expected[n].prev) << n;
        EXPECT_EQ(int{after.headers[n].nextReply}, expected[n].next) << n;
    }
    EXPECT_EQ(int{after.info.lowMsg}, 1);
    EXPECT_EQ(int{after.info.highMsg}, 5);
    // Comparing the whole file also shows that the bytes around the three pointers stayed zero.
    // The third pointer, 60 on board 11, becomes 5.
    EXPECT_EQ(readFile(base + "lastread.bbs"), pointerFile({{9 * 2, 3}, {400 + 9 * 2, 4}, {400 + 10 * 2, 5}}, 800));
    EXPECT_EQ(readFile(base + "users.bbs"), pointerFile({{130, 2}, {158 + 130, 5}}, 2 * 158));
}

// No /N is given, so the change from 7 and 9 to 1 and 2 can come from the automatic renumbering
// alone. The users.bbs that does not fit is reported and left as it is, without failing the run.
TEST_F(HudsonMaintTest, AutoRenumberAndAUsersFileOfTheWrongSize) {
    BoardCase c{.name = "auto", .messages = {msg(10, "a"), msg(10, "b")}, .args = {}, .after = {}};
    c.messages[0].number = 7;
    c.messages[1].number = 9;
    setUp(c);
    // setUp has already written a configuration with 32000, so the file must be written again
    // after these changes.
    system.config.autoRenumber = 0;  // 0: every Maint renumbers
    system.config.bbsProgram = 4;    // records of 1016 bytes
    system.writeConfig();
    // One byte more than a single record of 1016, so the size is not a whole number of records.
    const std::string users(1017, 'u');
    writeFile(system.path("msgbase/users.bbs"), users);
    const ProgramResult r = runProgram(system, "TolkitW64", {"Maint", "/H"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Message base AutoRenumbering activated")) << r.output;
    EXPECT_TRUE(has(r.output, "Incorrect users.bbs version, check BBS program settings!")) << r.output;
    EXPECT_EQ(readFile(system.path("msgbase/users.bbs")), users);
    const RawHudson after = readRawHudson(system.path("msgbase/"));
    ASSERT_EQ(after.headers.size(), 2u);
    EXPECT_EQ(int{after.headers[0].msgNum}, 1);
    EXPECT_EQ(int{after.headers[1].msgNum}, 2);
}

TEST_F(HudsonMaintTest, UsagesAndJamRefusals) {
    setUp({.name = "usage", .messages = {msg(10, "a")}, .args = {}, .after = {}});
    // The area file from setUp has no JAM area, so it is replaced by one that has both kinds.
    std::filesystem::remove(system.path("tolvo.ar"));
    ASSERT_TRUE(
        writeAreaFile(system, {{.tag = "HUD.ONE", .board = 10}, {.tag = "JAM.ONE", .jam = system.path("msgbase/j")}}));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    // A missing argument or "?" prints the usage and counts as success, a JAM area where it is not
    // supported gives 232, an unknown area gives 4. The last case is the one that does delete
    // something, and it works on the JAM base.
    const Case cases[] = {
        {{"Delete"}, 0, "Tolkit Delete <board>"},
        {{"Undelete", "?"}, 0, "Tolkit Undelete <board>"},
        {{"Move", "HUD.ONE"}, 0, "Tolkit Move <old board> <new board>"},
        {{"Undelete", "JAM.ONE"}, 232, "This function does not yet support the JAM base"},
        {{"Move", "JAM.ONE", "10"}, 232, "This function does not support the JAM base"},
        {{"Move", "10", "JAM.ONE"}, 232, "This function does not support the JAM base"},
        {{"Delete", "NO.SUCH"}, 4, "Bad or missing area tag"},
        {{"Undelete", "@netm"}, 4, "Bad or missing area tag"},  // no netmail board: no board at all
        {{"Delete", "JAM.ONE"}, 0, "Deleting all messages in area JAM.ONE (JAM base"},
    };
    writeBase(system.path("msgbase/j"), numbered(3), {});
    const std::string before = readFile(system.path("msgbase/msghdr.bbs"));
    for (const Case& c : cases) {
        const ProgramResult r = runProgram(system, "TolkitW64", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.text)) << c.args[0] << "\n" << r.output;
    }
    // Compared once after all the cases: none of them may have changed the Hudson headers, not
    // even the Delete that succeeded on JAM.
    EXPECT_EQ(readFile(system.path("msgbase/msghdr.bbs")), before);
    EXPECT_TRUE(readBase(system.path("msgbase/j")).messages.empty());
}

// A toss (or a reader) holding byte 407 of msginfo.bbs keeps the maintenance waiting until it lets go.
TEST_F(HudsonMaintTest, WaitsWhileAnotherProgramHoldsTheHudsonLock) {
    setUp({.name = "lock", .messages = {msg(10, "a"), msg(10, "gone", kHudsonDeleted)}, .args = {}, .after = {}});
    const std::string base = system.path("msgbase/");
    const std::string before = readFile(base + "msghdr.bbs");
    File info;
    ASSERT_TRUE(info.open(base + "msginfo.bbs", kOpenReadWrite));
    // Taken before the fork, so the child cannot reach the base ahead of the lock.
    ASSERT_EQ(lockRange(info.fd(), kHudsonLockByte, 1), LockResult::Locked);
    const std::string outputPath = system.path("maint.out");
    const pid_t pid = fork();
    if (pid == 0) execProgramInChild(system, outputPath, {programPath("TolkitW64"), "Maint", "/P", "/H"});
    ASSERT_GT(pid, 0);
    bool waiting = false;
    // Polls the child's output for about ten seconds at most: 1000 tries of 10 ms. The retry
    // message is the sign that the child has met the lock, which a fixed sleep could not tell.
    for (int tries = 0; tries < 1000 && !waiting; ++tries) {
        waiting = has(readFile(outputPath), "Retrying to lock the message base");
        if (!waiting) sleepMs(10);
    }
    // An EXPECT and not an ASSERT: leaving the test here would skip the unlock and the waitpid for
    // the child.
    EXPECT_TRUE(waiting) << readFile(outputPath);
    // Read while the lock is still held; after the unlock the pack may change the headers at any
    // moment.
    EXPECT_EQ(readFile(base + "msghdr.bbs"), before);
    ASSERT_TRUE(unlockRange(info.fd(), kHudsonLockByte, 1));
    int status = 0;
    // waitpid can return early with an error when a signal arrives, so it is called again until it
    // has the child's status.
    while (waitpid(pid, &status, 0) < 0) {}
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(outputPath);
    // Shows that the child did the work after its wait and did not just give up: the deleted
    // message has been packed away.
    EXPECT_EQ(readRawHudson(base).headers.size(), 1u);
}

// What an interrupted TolvoW64 run left keeps the Hudson base as it is: its journal (for every command), or
// sharing mode's set of new messages not yet merged (for the Hudson pass only).
TEST_F(HudsonMaintTest, LeftoversOfATossKeepTheBase) {
    setUp({.name = "left", .messages = {msg(10, "a"), msg(10, "gone", kHudsonDeleted)}, .args = {}, .after = {}});
    std::filesystem::remove(system.path("tolvo.ar"));
    ASSERT_TRUE(
        writeAreaFile(system, {{.tag = "HUD.ONE", .board = 10}, {.tag = "JAM.ONE", .jam = system.path("msgbase/j")}}));
    const std::string before = readFile(system.path("msgbase/msghdr.bbs"));
    struct Case {
        const char* leftover;
        std::vector<std::string> args;
        int exitCode;
        bool jamMaintained;
    };
    // MSGHDR.TLV stops the Hudson pass alone: /J succeeds, and a run over both bases packs JAM but
    // still ends with 1. tolvo.jnl stops the command altogether.
    const Case cases[] = {
        {"msgbase/MSGHDR.TLV", {"Maint", "/P", "/H"}, 1, false},
        {"msgbase/MSGHDR.TLV", {"Maint", "/P", "/J"}, 0, true},
        {"msgbase/MSGHDR.TLV", {"Maint", "/P"}, 1, true},
        {"tolvo.jnl", {"Delete", "10"}, 1, false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, since an earlier one may have packed it. All three messages
        // are deleted, so a base that reads as empty means the JAM pass ran.
        writeBase(system.path("msgbase/j"), numbered(3, kJamAttrDeleted), {});
        // An empty file is enough: its presence alone holds the command back.
        writeFile(system.path(c.leftover), "");
        const ProgramResult r = runProgram(system, "TolkitW64", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.leftover << "\n" << r.output;
        EXPECT_EQ(has(r.output, "run TolvoW64 first, then Maint"), c.exitCode != 0) << r.output;
        // Holds for the /J case too, which has no business with the Hudson base although it
        // succeeds.
        EXPECT_EQ(readFile(system.path("msgbase/msghdr.bbs")), before);
        EXPECT_EQ(readBase(system.path("msgbase/j")).messages.empty(), c.jamMaintained) << r.output;
        // Otherwise the next case would meet two leftovers and its result would not show which one
        // counted.
        std::filesystem::remove(system.path(c.leftover));
    }
}

// /B keeps the five old files as .bak (an older .bak goes first); lastread.bbs is not among them.
TEST_F(HudsonMaintTest, PackWithBKeepsTheOldFiles) {
    setUp({.name = "bak", .messages = {msg(10, "a"), msg(10, "gone", kHudsonDeleted)}, .args = {}, .after = {}});
    const std::string base = system.path("msgbase/");
    // Different from the header file, so the comparison below fails if this older backup is still
    // there after the run.
    writeFile(base + "msghdr.bak", "an older backup");
    writeFile(base + "lastread.bbs", std::string(400, '\0'));
    // Taken before the run, as the pack puts new files in the place of these.
    std::map<std::string, std::string> old;
    for (const char* name : {"msghdr", "msgidx", "msgtoidx", "msgtxt", "msginfo"})
        old[name] = readFile(base + name + ".bbs");
    const ProgramResult r = runProgram(system, "TolkitW64", {"Maint", "/P", "/B", "/N", "/H"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const auto& [name, bytes] : old) EXPECT_EQ(readFile(base + name + ".bak"), bytes) << name;
    EXPECT_FALSE(std::filesystem::exists(base + "lastread.bak"));
    EXPECT_EQ(readRawHudson(base).headers.size(), 1u);
}

// More headers than a base can have, or more messages than numbers: reported, and the base stays as it was.
TEST_F(HudsonMaintTest, FormatLimitsAreReportedNotOverrun) {
    setUp({.name = "limits", .messages = {msg(10, "a")}, .args = {}, .after = {}});
    const std::string base = system.path("msgbase/");
    // The enlarged file is one header over the limit of 65535. The headers added are zero bytes,
    // which is enough because the count is reported from the file's size.
    std::filesystem::resize_file(base + "msghdr.bbs", 65536 * sizeof(HudsonHeader));
    ProgramResult r = runProgram(system, "TolkitW64", {"Maint", "/H"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.output, "MsgHdr.bbs holds 65536 headers, more than the 65535 a Hudson base can have"))
        << r.output;
    EXPECT_EQ(std::filesystem::file_size(base + "msghdr.bbs"), 65536 * sizeof(HudsonHeader));

    // One message more than the largest number a signed 16-bit field can hold, while still well
    // under the header limit tested above.
    std::vector<HudsonSample> many(32768, msg(10, "x"));
    for (HudsonSample& m : many) m.text.clear();
    many.front().text = "t\r";   // msgtxt.bbs is not empty
    many.back().number = 32767;  // numbers as stored are not checked, only the new ones
    // Runs from 1 to 32000 and starts over: n = 31999 gets 32000 and n = 32000 gets 1 again. The
    // bound leaves out the last message, which keeps its 32767.
    for (size_t n = 0; n + 1 < many.size(); ++n) many[n].number = static_cast<int16_t>(1 + n % 32000);
    writeRawHudson(base, many);
    const std::string before = readFile(base + "msghdr.bbs");
    r = runProgram(system, "TolkitW64", {"Maint", "/N", "/H"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.output, "More than 32767 messages to number")) << r.output;
    EXPECT_EQ(readFile(base + "msghdr.bbs"), before);
    // The run must give up without leaving a half-made header file beside the base.
    EXPECT_FALSE(std::filesystem::exists(base + "msghdr.$$$"));
}

}  // namespace
