// TolkitW64 Maint, Delete, Undelete and Move on small Hudson bases written byte by byte, checked through an
// independent read of the five files: what stays, on which board, with which numbers, links and counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hudson_raw_base.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct Kept {
    unsigned board;
    std::string subject;
    bool deleted = false;
};

struct BoardCase {
    const char* name;
    std::vector<RawHudsonMessage> messages;
    std::vector<std::string> args;
    std::vector<Kept> after;  // every header left, in file order
    std::vector<std::string> output = {};
    uint16_t maxMsgs = 0, daysOld = 0, daysRcvd = 0;
    uint16_t recoveryBoard = 0;
};

RawHudsonMessage msg(uint8_t board, std::string subject, uint8_t attribute = 0) {
    RawHudsonMessage m;
    m.board = board;
    m.subject = std::move(subject);
    m.text = m.subject + " text\r";
    m.attribute = attribute;
    m.date = hudsonDateDaysAgo(1);
    return m;
}

RawHudsonMessage dated(uint8_t board, std::string subject, int daysAgo, uint8_t attribute = 0) {
    RawHudsonMessage m = msg(board, std::move(subject), attribute);
    m.date = hudsonDateDaysAgo(daysAgo);
    return m;
}

std::vector<BoardCase> boardCases() {
    std::vector<BoardCase> cases;
    cases.push_back({.name = "purge by count keeps the newest",
                     .messages = {msg(10, "a"), msg(10, "b"), msg(11, "x"), msg(10, "c"), msg(10, "d")},
                     .args = {"Maint", "/D", "/P", "/H"},
                     .after = {{11, "x"}, {10, "c"}, {10, "d"}},
                     .output = {"Deleted     : 2 msgs"},
                     .maxMsgs = 2});
    cases.push_back({.name = "purge by days old",
                     .messages = {dated(10, "old", 40), dated(10, "new", 2), dated(11, "other", 40)},
                     .args = {"Maint", "/D", "/P", "/H"},
                     .after = {{10, "new"}, {11, "other"}},
                     .daysOld = 30});
    cases.push_back({.name = "purge by days received takes only received messages",
                     .messages = {dated(10, "read", 40, kHudsonReceived), dated(10, "unread", 40),
                                  dated(10, "fresh", 1, kHudsonReceived)},
                     .args = {"Maint", "/D", "/H"},
                     .after = {{10, "read", true}, {10, "unread"}, {10, "fresh"}},
                     .daysRcvd = 30});
    cases.push_back({.name = "undefined boards go to the recovery board",
                     .messages = {msg(10, "kept"), msg(77, "lost"), msg(0, "nowhere")},
                     .args = {"Maint", "/C", "/H"},
                     .after = {{10, "kept"}, {20, "lost"}, {20, "nowhere"}},
                     .output = {"Recovered   : 2 msgs"},
                     .recoveryBoard = 20});
    cases.push_back({.name = "without a recovery board they are deleted",
                     .messages = {msg(10, "kept"), msg(77, "lost")},
                     .args = {"Maint", "/C", "/H"},
                     .after = {{10, "kept"}, {77, "lost", true}},
                     .output = {"Recov'd/del : 1 msgs"}});
    {
        BoardCase c{.name = "a header pointing past the text is deleted, crosslinked text dropped",
                    .messages = {msg(10, "good"), msg(10, "past"), msg(10, "twin")},
                    .args = {"Maint", "/P", "/H"},
                    .after = {{10, "good"}},
                    .output = {"Crosslinked : 1 msgs (fixed)"}};
        c.messages[1].startRec = 500;
        c.messages[2].startRec = 0;  // shares the first message's record
        cases.push_back(c);
    }
    cases.push_back({.name = "deleted messages are packed away",
                     .messages = {msg(10, "a"), msg(10, "gone", kHudsonDeleted), msg(11, "b")},
                     .args = {"Maint", "/P", "/H"},
                     .after = {{10, "a"}, {11, "b"}},
                     .output = {"Already del.: 1 msgs", "Space saved (Hudson) : 482 bytes"}});
    cases.push_back({.name = "bad dates and bad boards with /X",
                     .messages = {msg(10, "a"),
                                  [] {
                                      RawHudsonMessage m = msg(10, "undated");
                                      m.date = "xx-yy";
                                      return m;
                                  }(),
                                  msg(0, "board zero")},
                     .args = {"Maint", "/X", "/H"},
                     .after = {{10, "a"}, {10, "undated", true}, {0, "board zero", true}},
                     .output = {"Bad dates   : 1 msgs (fixed)", "Bad board # : 1 msgs (fixed)"}});
    cases.push_back({.name = "Delete of a board by its tag",
                     .messages = {msg(10, "a"), msg(11, "b"), msg(10, "c")},
                     .args = {"Delete", "HUD.ONE"},
                     .after = {{10, "a", true}, {11, "b"}, {10, "c", true}},
                     .output = {"Deleting all messages in Hudson board 10", "Deleted     : 2 msgs"}});
    cases.push_back({.name = "Undelete of one board only",
                     .messages = {msg(10, "a", kHudsonDeleted), msg(11, "b", kHudsonDeleted), msg(10, "c")},
                     .args = {"Undelete", "10"},
                     .after = {{10, "a"}, {11, "b", true}, {10, "c"}},
                     .output = {"Undeleted   : 1 msgs"}});
    cases.push_back({.name = "Move into a board that has messages clears the unmoved bits",
                     .messages = {msg(10, "a", kHudsonUnmovedEchomail | kHudsonLocal), msg(11, "b"), msg(10, "c")},
                     .args = {"Move", "HUD.ONE", "HUD.TWO"},
                     .after = {{11, "a"}, {11, "b"}, {11, "c"}},
                     .output = {"Moving all messages in board 10 to board 11"}});
    return cases;
}

class HudsonMaintTest : public ::testing::Test {
protected:
    HudsonMaintTest() : system(dir.path()) {}

    void setUp(const BoardCase& c) {
        system.config.maxExports = 64;
        system.config.autoRenumber = 32000;
        system.config.recoveryBoard = c.recoveryBoard;
        system.writeConfig();
        std::filesystem::remove(system.path("tolvo.ar"));
        AreaSetup one{.tag = "HUD.ONE", .board = 10};
        one.maxMsgs = c.maxMsgs;
        one.daysOld = c.daysOld;
        one.daysRcvd = c.daysRcvd;
        ASSERT_TRUE(writeAreaFile(system, {one, {.tag = "HUD.TWO", .board = 11}}));
        writeRawHudson(system.path("msgbase/"), c.messages);
    }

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
        ASSERT_EQ(base.headers.size(), c.after.size()) << r.output;
        for (size_t n = 0; n < c.after.size(); ++n) {
            const HudsonHeader& h = base.headers[n];
            EXPECT_EQ(h.board, c.after[n].board) << n;
            EXPECT_EQ(rawSubject(h), c.after[n].subject) << n;
            EXPECT_EQ((h.msgAttr & kHudsonDeleted) != 0, c.after[n].deleted) << n;
            if (!c.after[n].deleted) {
                EXPECT_EQ(rawText(base, h), c.after[n].subject + " text\r") << n;
            }
            if (c.args[0] == "Move") {
                EXPECT_EQ(h.msgAttr & (kHudsonUnmovedEchomail | kHudsonUnmovedNetmail), 0) << n;
            }
        }
        for (const char* work : {"msghdr.$$$", "msgtxt.$$$", "msginfo.$$$", "msgmaint.jnl"})
            EXPECT_FALSE(std::filesystem::exists(system.path(std::string("msgbase/") + work))) << work;
    }
}

}  // namespace
