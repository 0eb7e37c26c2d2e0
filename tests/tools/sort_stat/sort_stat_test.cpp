// TolkitW64 Sort and Stat on real system directories with hand-made Hudson bases: their texts and exit codes on
// empty, full and damaged bases, the records the users have read left in place, and a Sort killed at any file
// operation, which leaves the three files in step and the next run's result whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fault_hook.h"
#include "support/fault_environment.h"
#include "support/hudson_raw.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

constexpr int kBoard = 10;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class SortStatTest : public ::testing::Test {
protected:
    SortStatTest() : system(dir.path()) {
        system.config.maxExports = 64;
        system.writeConfig();
        std::filesystem::remove(system.path("tolvo.ar"));
        EXPECT_TRUE(writeAreaFile(system, {{.tag = "HUD.ECHO", .board = kBoard}}));
    }
    std::string base() const { return system.path("msgbase"); }
    std::string file(const std::string& name) const { return base() + "/" + name; }
    ProgramResult tolkit(const std::vector<std::string>& args) const { return runProgram(system, "TolkitW64", args); }
    std::string threeFiles() const {
        return readFile(file("msghdr.bbs")) + "|" + readFile(file("msgidx.bbs")) + "|" + readFile(file("msgtoidx.bbs"));
    }
    // lastread.bbs with one user who has read up to number on the given board.
    void lastRead(int board, uint16_t number) const {
        std::string record(400, '\0');
        record[2 * (board - 1)] = static_cast<char>(number & 0xFF);
        record[2 * (board - 1) + 1] = static_cast<char>(number >> 8);
        std::ofstream(file("lastread.bbs"), std::ios::binary) << std::string(400, '\0') << record;
    }

    TempDir dir;
    TestSystem system;
};

// Seven threads (digits would not tell subjects apart).
std::string subjectOf(int n) { return std::string("Subject ") + static_cast<char>('A' + n % 7); }

// Messages numbered 1..count in arrival order with falling dates: sorting reverses them.
std::vector<RawHudsonMessage> falling(int count, int board = kBoard) {
    std::vector<RawHudsonMessage> messages;
    for (int n = 1; n <= count; ++n) {
        const int minute = count - n;  // one minute apart, from 2001 on
        const int day = minute / 1440;
        char date[16], time[8];
        std::snprintf(date, sizeof date, "%02d-%02d-%02d", day / 28 % 12 + 1, day % 28 + 1, 1 + day / 336);
        std::snprintf(time, sizeof time, "%02d:%02d", minute / 60 % 24, minute % 60);
        messages.push_back({n, board, subjectOf(n), date, time});
    }
    return messages;
}

TEST_F(SortStatTest, StatCountsAndPercentages) {
    std::vector<RawHudsonMessage> messages = falling(10);
    for (int i : {0, 3, 5, 8}) messages[i].attr = 0x01;  // 4 of 10 deleted
    for (int i : {1, 2, 4}) messages[i].attr = 0x40;     // 3 of the 6 active local
    for (RawHudsonMessage& m : messages) m.numRecs = 2;  // 12 records used by the active ones
    writeRawHudsonBase(base(), messages);                // 20 records in msgtxt
    const ProgramResult r = tolkit({"Stat"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line :
         {"Analyzing the message base...", "Messages are numbered from 1 to 10", "Total messages :    10",
          "* Deleted      :     4  ( 40%)", "* Active       :     6  ( 60%)", "  - Inbound    :     3  ( 50%)",
          "  - Local      :     3  ( 50%)", "MSGTXT records :    20", "* Used         :    12  ( 60%)",
          "* Not used     :     8  ( 40%)", "Message base   :      7786 bytes", "bytes free on message base drive"})
        EXPECT_TRUE(has(r.output, line)) << line << "\n" << r.output;
    EXPECT_TRUE(has(readFile(system.path("tolvo.log")), "* Deleted      :     4  ( 40%)"));
}

TEST_F(SortStatTest, EmptyMissingAndRefusedBases) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> remove;  // files of the base taken away first
        int exitCode;
        std::vector<const char*> texts;
    };
    const std::vector<Case> cases = {
        {"Stat on an empty header file",
         {"Stat"},
         {},
         0,
         {"Messages are numbered from 0 to 0", "Total messages :     0", "* Deleted      :     0  (  0%)",
          "  - Local      :     0  (  0%)", "MSGTXT records :     1"}},
        {"Stat without msgtxt.bbs", {"Stat"}, {"msgtxt.bbs"}, 1, {"File status request error"}},
        {"Stat without msghdr.bbs", {"Stat"}, {"msghdr.bbs"}, 1, {"Can't open MsgHdr.bbs for reading"}},
        {"Sort of an empty base", {"Sort", "/A"}, {}, 0, {"There are no messages to sort."}},
        {"Sort without msgidx.bbs", {"Sort"}, {"msgidx.bbs"}, 1, {"Can't open msgidx.bbs"}},
        {"Sort /A without msghdr.bbs", {"Sort", "/A"}, {"msghdr.bbs"}, 0, {"Can't open", "for update"}},
        {"Sort usage", {"Sort", "?"}, {}, 0, {"Tolkit Sort [/A]", "and still have correct lastread pointers!"}},
        {"Stat usage", {"Stat", "?"}, {}, 0, {"Usage:\n\n    Tolkit Stat\n"}},
        {"Sort with another switch", {"Sort", "/B"}, {}, 4, {"Illegal switch: /B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRawHudsonBase(base(), {});
        std::ofstream(file("msgtxt.bbs"), std::ios::binary) << std::string(256, '\0');
        for (const std::string& name : c.remove) std::filesystem::remove(file(name));
        const ProgramResult r = tolkit(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        for (const char* text : c.texts) EXPECT_TRUE(has(r.output, text)) << text << "\n" << r.output;
    }
    // An interrupted TolvoW64 run's recovery goes by the places it recorded: Sort waits for it.
    writeRawHudsonBase(base(), falling(5));
    const std::string before = threeFiles();
    for (const char* left : {"tolvo.jnl", "msgbase/msgmerge.tlv", "msgbase/MSGHDR.TLV"}) {
        std::ofstream(system.path(left)) << "x";
        const ProgramResult r = tolkit({"Sort", "/A"});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(has(r.output, "is left by an interrupted TolvoW64 run: run TolvoW64 first, then Sort")) << r.output;
        EXPECT_EQ(threeFiles(), before);
        std::filesystem::remove(system.path(left));
    }
    // A system whose areas are all JAM bases has nothing for them to work on.
    std::filesystem::remove(system.path("tolvo.ar"));
    ASSERT_TRUE(writeAreaFile(system, {{.tag = "JAM.ECHO", .jam = system.path("msgbase/jam")}}));
    for (const char* command : {"Sort", "Stat"}) {
        const ProgramResult r = tolkit({command});
        EXPECT_EQ(r.exitCode, 232) << r.output;
        EXPECT_TRUE(has(r.output, "does not support JAM bases")) << r.output;
    }
}

TEST_F(SortStatTest, SortLeavesWhatTheUsersHaveRead) {
    writeRawHudsonBase(base(), falling(6));
    // Everything read: nothing to sort, nothing written.
    lastRead(kBoard, 6);
    const std::string before = threeFiles();
    ProgramResult r = tolkit({"Sort"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "There are no messages to sort.")) << r.output;
    EXPECT_EQ(threeFiles(), before);
    // Read up to 3 (on another board's pointer too: the highest of all counts): 4..6 are sorted behind them.
    lastRead(kBoard + 5, 3);
    r = tolkit({"Sort"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Sorting 3 messages...")) << r.output;
    bool inStep = false;
    std::vector<SeenHudsonRecord> seen = readRawHudsonBase(base(), inStep);
    EXPECT_TRUE(inStep);
    ASSERT_EQ(seen.size(), 6u);
    const int order[] = {1, 2, 3, 6, 5, 4};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(seen[i].subject, subjectOf(order[i]));
        EXPECT_EQ(seen[i].number, static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(hudsonIndexesMatch(base()));
    // Without lastread.bbs all count as unread; the Sort says so and goes on.
    std::filesystem::remove(file("lastread.bbs"));
    r = tolkit({"Sort"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Warning: can't open: ")) << r.output;
    EXPECT_TRUE(has(r.output, "Sorting 6 messages...")) << r.output;
}

TEST_F(SortStatTest, FullAndDamagedBases) {
    // At the format's limits: 32767 messages, renumbered and linked whole, and counted by Stat.
    writeRawHudsonBase(base(), falling(32767));
    std::filesystem::resize_file(file("msgtxt.bbs"), 65535u * 256);
    ProgramResult r = tolkit({"Sort", "/A"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Messages have been sorted")) << r.output;
    EXPECT_TRUE(has(r.output, "Reply chains have been updated")) << r.output;
    bool inStep = false;
    std::vector<SeenHudsonRecord> seen = readRawHudsonBase(base(), inStep);
    ASSERT_EQ(seen.size(), 32767u);
    EXPECT_EQ(seen.front().subject, subjectOf(32767));
    EXPECT_EQ(seen.back().number, 32767);
    EXPECT_EQ(seen.back().subject, subjectOf(1));
    EXPECT_TRUE(hudsonIndexesMatch(base()));
    // Each subject's chain runs through the board in the new order.
    EXPECT_EQ(seen[0].prev, 0);
    EXPECT_EQ(seen[0].next, 8);
    EXPECT_EQ(seen[7].prev, 1);
    r = tolkit({"Stat"});
    EXPECT_TRUE(has(r.output, "Messages are numbered from 1 to 32767")) << r.output;
    EXPECT_TRUE(has(r.output, "MSGTXT records : 65535")) << r.output;

    // A damaged index (cut short, wrong entries): Sort /A writes it anew from the headers.
    writeRawHudsonBase(base(), falling(20));
    std::filesystem::resize_file(file("msgidx.bbs"), 7 * 3 + 1);
    std::ofstream(file("msgtoidx.bbs"), std::ios::binary) << std::string(5, 'z');
    r = tolkit({"Sort", "/A"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(hudsonIndexesMatch(base()));
    // A torn header file: the sorted file cannot have its size, so nothing is replaced.
    writeRawHudsonBase(base(), falling(20));
    std::ofstream(file("msghdr.bbs"), std::ios::binary | std::ios::app) << "torn";
    const std::string before = threeFiles();
    r = tolkit({"Sort", "/A"});
    EXPECT_TRUE(has(r.output, "Can't create sorted/linked message files")) << r.output;
    EXPECT_EQ(threeFiles(), before);
}

TEST_F(SortStatTest, SortKilledOrFailingAtAnyFileOperation) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    const std::vector<RawHudsonMessage> messages = falling(600);  // three chunks of headers
    writeRawHudsonBase(base(), messages);
    const std::string old = threeFiles();
    ASSERT_EQ(tolkit({"Sort", "/A"}).exitCode, 0);
    const std::string sorted = threeFiles();
    ASSERT_NE(sorted, old);
    // A kill at each counted operation of the run, then a write, sync, rename or delete failing there (a full
    // disk): a reader finds the old set or the new one (or the journal that finishes the renames), and the next
    // Sort's result is whole.
    int operations = 0;
    for (const std::string mode : {"kill", "fail"}) {
        for (int at = 1; at < (mode == "kill" ? 200 : operations + 1); ++at) {
            SCOPED_TRACE(mode + " at operation " + std::to_string(at));
            writeRawHudsonBase(base(), messages);
            ProgramResult r;
            {
                FaultEnvironment fault(mode + ":" + std::to_string(at) + "-" + std::to_string(at));
                r = tolkit({"Sort", "/A"});
            }
            if (mode == "kill") {
                if (r.exitCode == 0) break;
                ASSERT_EQ(r.exitCode, 128 + 9) << r.output;
                operations = at;
            }
            if (!std::filesystem::exists(file("msgsort.!!!"))) {
                const std::string now = threeFiles();
                EXPECT_TRUE(now == old || now == sorted);
            }
            r = tolkit({"Sort", "/A"});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(threeFiles(), sorted);
            for (const char* left : {"msghdr.!!!", "msgidx.!!!", "msgtoidx.!!!", "msgsort.!!!"})
                EXPECT_FALSE(std::filesystem::exists(file(left))) << left;
        }
    }
    EXPECT_GT(operations, 10);
}

}  // namespace
