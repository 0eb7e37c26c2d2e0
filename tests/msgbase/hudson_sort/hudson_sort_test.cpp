// The sort and the reply chains, built from raw header records and checked by reading msghdr.bbs, msgidx.bbs and
// msgtoidx.bbs byte by byte (not through the base's own reader).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/message/message_lines.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson_sort/hudson_reply_links.h"
#include "msgbase/hudson_sort/hudson_sort.h"
#include "msgbase/hudson_sort/hudson_sorted_files.h"
#include "support/hudson_raw.h"
#include "support/temp_dir.h"

namespace {

using Raw = RawHudsonMessage;

int s16(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
using Seen = SeenHudsonRecord;

// The tests write a raw base with build, sort or link it with run, and read the three files back
// with seen. Sharing is off, so the .bbs files are the ones worked on unless a test switches it.
class HudsonSortTest : public ::testing::Test {
protected:
    TempDir tmp;
    ConfigRecord cfg{};
    HudsonBase base{cfg, 1700000000};

    void SetUp() override {
        EXPECT_TRUE(setDirectorySetting(cfg.messageBasePath, tmp.path()));
        base.setSharing(BaseSharing::off);
    }

    void build(const std::vector<Raw>& messages) { writeRawHudsonBase(tmp.path(), messages); }

    std::vector<Seen> seen() const {
        bool inStep = false;
        std::vector<Seen> all = readRawHudsonBase(tmp.path(), inStep);
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(inStep);
        return all;
    }

    // options replaces the whole of mbOptions, so nothing carries over from an earlier run. first
    // is a record position counted from 0, not a message number: with 2, the first two records
    // stay where they are.
    HudsonSortOutcome run(uint16_t options, uint32_t first, HudsonSortCaller caller = HudsonSortCaller::tools) {
        cfg.mbOptions = options;
        return sortAndLinkHudson(base, first, HudsonSortLock::none, caller);
    }
};

constexpr uint16_t kSort = kMbSortNewMessages;
constexpr uint16_t kSubject = kMbSortUseSubject;
constexpr uint16_t kLink = kMbUpdateReplyChains;

// One row of the table: a base, the options and first record for run, and the records wanted
// afterwards. An empty expected list marks the row whose order depends on subject keys and is
// checked by pairs instead.
struct SortCase {
    const char* name;
    std::vector<Raw> base;
    uint16_t options;
    uint32_t first;
    // expected, in file order: number, board, subject, prev, next (index and to-index follow from them)
    std::vector<std::tuple<int, int, std::string, int, int>> expected;
};

TEST_F(HudsonSortTest, OrderNumbersAndChains) {
    // Tracing the thread row: first is 1, so record 0 stays and the other five are sorted by board
    // and date. Board 4 gives "Other" 2, "Re: Hello" 3 and "Re: Re: Hello" 4, and board 6 gets 5
    // and 6. The chain on board 4 then runs 1, 3, 4, from the old record into the new ones, while
    // the "Hello" on board 6 starts its own. In the year row, 80 is read as 1980 and 79 as 2079,
    // so 79 sorts last.
    const std::vector<SortCase> cases = {
        {"by board then date, numbered from 1",
         {{1, 5, "a", "02-16-23"}, {2, 3, "b", "02-17-23"}, {3, 5, "c", "02-15-23"}},
         kSort,
         0,
         {{1, 3, "b", 0, 0}, {2, 5, "c", 0, 0}, {3, 5, "a", 0, 0}}},
        {"equal board and date keep their arrival order",
         {{1, 7, "x", "01-01-24"}, {2, 7, "y", "01-01-24"}, {3, 7, "z", "01-01-24"}},
         kSort,
         0,
         {{1, 7, "x", 0, 0}, {2, 7, "y", 0, 0}, {3, 7, "z", 0, 0}}},
        {"time of day orders within a date; two-digit year 79 is after 80",
         {{1, 7, "late", "01-01-24", "23:59"},
          {2, 7, "2079", "01-01-79"},
          {3, 7, "1980", "01-01-80"},
          {4, 7, "early", "01-01-24", "00:01"}},
         kSort,
         0,
         {{1, 7, "1980", 0, 0}, {2, 7, "early", 0, 0}, {3, 7, "late", 0, 0}, {4, 7, "2079", 0, 0}}},
        {"records before the first stay; new ones numbered on from the one before them",
         {{10, 9, "old2", "05-05-23"},
          {11, 1, "old1", "01-01-23"},
          {12, 9, "n1", "03-03-23"},
          {13, 2, "n2", "04-04-23"},
          {14, 2, "n3", "01-01-20"}},
         kSort,
         2,
         {{10, 9, "old2", 0, 0}, {11, 1, "old1", 0, 0}, {12, 2, "n3", 0, 0}, {13, 2, "n2", 0, 0}, {14, 9, "n1", 0, 0}}},
        {"threads by subject within a board only, across old and new records",
         {{1, 4, "Hello", "01-01-23"},
          {2, 6, "Hello", "01-02-23"},
          {3, 4, "Other", "01-03-23"},
          {4, 4, "Re: Hello", "01-04-23"},
          {5, 6, "RE: hello", "01-05-23"},
          {6, 4, "Re: Re: Hello", "01-06-23"}},
         kSort | kLink,
         1,
         {{1, 4, "Hello", 0, 3},
          {2, 4, "Other", 0, 0},
          {3, 4, "Re: Hello", 1, 4},
          {4, 4, "Re: Re: Hello", 3, 0},
          {5, 6, "Hello", 0, 6},
          {6, 6, "RE: hello", 5, 0}}},
        {"digits do not tell subjects apart; deleted messages are in no chain",
         {{1, 4, "Issue 12", "01-01-23"},
          {2, 4, "Issue 13", "01-02-23", "10:00", kHudsonDeleted},
          {3, 4, "Issue 14", "01-03-23"}},
         kLink,
         0,
         {{1, 4, "Issue 12", 0, 3}, {2, 4, "Issue 13", 0, 0}, {3, 4, "Issue 14", 1, 0}}},
        {"boards above 200 are in no chain",
         {{1, 250, "Lost", "01-01-23"},
          {2, 250, "Re: Lost", "01-02-23"},
          {3, 200, "Edge", "01-03-23"},
          {4, 200, "Edge", "01-04-23"}},
         kLink,
         0,
         {{1, 250, "Lost", 0, 0}, {2, 250, "Re: Lost", 0, 0}, {3, 200, "Edge", 0, 4}, {4, 200, "Edge", 3, 0}}},
        {"linking alone changes neither order nor numbers",
         {{5, 8, "Topic", "03-01-23"}, {9, 2, "Topic", "01-01-23"}, {7, 8, "Re: Topic", "02-01-23"}},
         kLink,
         0,
         {{5, 8, "Topic", 0, 7}, {9, 2, "Topic", 0, 0}, {7, 8, "Re: Topic", 5, 0}}},
        {"with Use subject: board, then subject, then date",
         {{1, 3, "Beta", "01-03-23"},
          {2, 3, "Alpha", "01-02-23"},
          {3, 3, "Beta", "01-01-23"},
          {4, 3, "Re: Alpha", "01-04-23"}},
         kSort | kSubject | kLink,
         0,
         {}},
    };
    for (const SortCase& c : cases) {
        // Puts the row's name into each failure message of this pass; the loop shares its EXPECT
        // lines among the rows, so the line alone would not tell which one failed.
        SCOPED_TRACE(c.name);
        build(c.base);
        ASSERT_EQ(run(c.options, c.first), HudsonSortOutcome::done);
        const std::vector<Seen> got = seen();
        if (c.expected.empty()) {  // the subject keys are CRCs: the order of two subjects is that of their keys
            ASSERT_EQ(got.size(), 4u);
            // Whichever subject comes first, its two messages must be neighbours. Without the
            // reply prefix "Re: Alpha" equals "Alpha", and each pair forms a chain of its own: 1
            // with 2, and 3 with 4.
            EXPECT_EQ(stripReplyPrefix(got[0].subject), stripReplyPrefix(got[1].subject));
            EXPECT_EQ(stripReplyPrefix(got[2].subject), stripReplyPrefix(got[3].subject));
            for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i].number, i + 1);
            EXPECT_EQ(got[0].next, 2);
            EXPECT_EQ(got[1].prev, 1);
            EXPECT_EQ(got[2].next, 4);
            EXPECT_EQ(got[3].prev, 3);
            continue;
        }
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& [number, board, subject, prev, next] = c.expected[i];
            // "Issue 13" is the one deleted record in the table, so its subject is enough to pick
            // it out. A new row with a deleted message needs this test widened, as its index
            // number is -1 and its to-index entry "* Deleted *".
            const bool deleted = subject == "Issue 13";
            const Seen want{
                number, board, subject, prev, next, deleted ? -1 : number, board, deleted ? "* Deleted *" : "All"};
            EXPECT_EQ(got[i], want) << "record " << i;
        }
        // A finished sort has renamed its new files and removed its journal, so neither may be
        // left over.
        EXPECT_FALSE(std::filesystem::exists(tmp.file("msghdr.!!!")));
        EXPECT_FALSE(std::filesystem::exists(tmp.file(kHudsonSortJournalName)));
    }
}

TEST_F(HudsonSortTest, ToIndexShowsDeletedAndReceivedMessages) {
    build({{1, 2, "a", "01-01-23", "10:00", kHudsonDeleted, "Joe"},
           {2, 2, "b", "01-02-23", "10:00", kHudsonReceived, "Ann"},
           {3, 2, "c", "01-03-23", "10:00", 0, "Bob"}});
    ASSERT_EQ(run(kSort, 0), HudsonSortOutcome::done);
    const std::vector<Seen> got = seen();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].toIndex, "* Deleted *");
    EXPECT_EQ(got[0].indexNumber, -1);
    // A received message hides its addressee in the to-index but keeps its number in the index,
    // unlike the deleted one.
    EXPECT_EQ(got[1].toIndex, "* Received *");
    EXPECT_EQ(got[1].indexNumber, 2);
    EXPECT_EQ(got[2].toIndex, "Bob");
    const std::string to = tmp.read("msgtoidx.bbs");
    // An entry is 36 bytes. The length byte and the 11 characters of "* Deleted *" fill 0 to 11,
    // which leaves 24 that must hold nothing of the old name "Joe".
    EXPECT_EQ(to.substr(12, 24), std::string(24, '\0'));  // the rest of a deleted entry is zero
}

TEST_F(HudsonSortTest, RenumberingWidensTheRangeOfMsginfo) {
    // Numbered 100..102: Sort /A gives 1..3, and msginfo's LowMsg follows while HighMsg keeps the numbers given out.
    build({{100, 2, "c", "01-03-23"}, {101, 2, "a", "01-01-23"}, {102, 2, "b", "01-02-23"}});
    // Reads the file anew at each call, so the same lambda serves before and after the sort.
    // Offset 0 is LowMsg, 2 HighMsg and 4 TotalMsgs.
    const auto info = [this](size_t at) { return s16(tmp.read("msginfo.bbs"), at); };
    ASSERT_EQ(info(0), 100);
    ASSERT_EQ(info(2), 102);
    ASSERT_EQ(run(kSort, 0), HudsonSortOutcome::done);
    EXPECT_EQ(info(0), 1);
    EXPECT_EQ(info(2), 102);
    EXPECT_EQ(info(4), 3);  // TotalMsgs as it was
}

TEST_F(HudsonSortTest, NothingBehindTheFirstRecordTouchesNothing) {
    build({{1, 2, "b", "01-02-23"}, {2, 2, "a", "01-01-23"}});
    const std::string before = tmp.read("msghdr.bbs") + tmp.read("msgidx.bbs") + tmp.read("msgtoidx.bbs");
    testing::internal::CaptureStdout();
    // The base has records 0 and 1, so a first record of 2 lies just behind the end. One capture
    // spans both runs, and the two wordings must both turn up in it.
    EXPECT_EQ(run(kSort | kLink, 2, HudsonSortCaller::tosser), HudsonSortOutcome::nothingToDo);
    EXPECT_EQ(run(kSort | kLink, 2, HudsonSortCaller::tools), HudsonSortOutcome::nothingToDo);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("There are no new messages to sort and/or link."), std::string::npos);
    EXPECT_NE(out.find("There are no messages to sort."), std::string::npos);
    EXPECT_EQ(tmp.read("msghdr.bbs") + tmp.read("msgidx.bbs") + tmp.read("msgtoidx.bbs"), before);
}

TEST_F(HudsonSortTest, SortsTheTemporaryFilesInSharingMode) {
    // Two bases share the directory and differ by extension. With sharing on, the sort has to take
    // the .tlv files and leave the .bbs header byte for byte as it was.
    writeRawHudsonBase(tmp.path(), {{1, 2, "b", "01-02-23"}, {2, 2, "a", "01-01-23"}}, ".tlv");
    build({{1, 1, "real", "01-01-23"}});
    base.setSharing(BaseSharing::on);
    ASSERT_EQ(run(kSort, 0, HudsonSortCaller::tosser), HudsonSortOutcome::done);
    bool inStep = false;
    // Read directly, because seen looks at the files with the default extension.
    const std::vector<Seen> sorted = readRawHudsonBase(tmp.path(), inStep, ".tlv");
    EXPECT_TRUE(inStep);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].subject, "a");
    EXPECT_EQ(sorted[1].subject, "b");
    EXPECT_EQ(tmp.read("msghdr.bbs"), rawHudsonHeader({1, 1, "real", "01-01-23"}));
}

TEST_F(HudsonSortTest, AFailedSizeCheckReplacesNone) {
    // A header file with a torn last record: the sorted file cannot have its size, so all three stay.
    build({{1, 2, "b", "01-02-23"}, {2, 2, "a", "01-01-23"}});
    // The file is now 2 * 187 + 4 = 378 bytes, while two sorted headers make 374.
    tmp.write("msghdr.bbs", tmp.read("msghdr.bbs") + "torn");
    const std::string before = tmp.read("msghdr.bbs") + tmp.read("msgidx.bbs") + tmp.read("msgtoidx.bbs");
    EXPECT_EQ(run(kSort | kLink, 0), HudsonSortOutcome::failed);
    EXPECT_EQ(tmp.read("msghdr.bbs") + tmp.read("msgidx.bbs") + tmp.read("msgtoidx.bbs"), before);
    // A failed sort also clears away its new files and its journal, so the next open finds nothing
    // to finish.
    for (const char* name : {"msghdr.!!!", "msgidx.!!!", "msgtoidx.!!!", kHudsonSortJournalName})
        EXPECT_FALSE(std::filesystem::exists(tmp.file(name))) << name;
}

TEST_F(HudsonSortTest, AJournalLeftBetweenTheRenamesIsFinished) {
    // A sort that got as far as its journal and one rename: the next open puts the other two in place.
    build({{1, 2, "b", "01-02-23"}, {2, 2, "a", "01-01-23"}});
    const std::string old = tmp.read("msghdr.bbs");
    // A real sort supplies the bytes to compare with; the base is then built again unsorted to
    // stage the interruption.
    ASSERT_EQ(run(kSort, 0), HudsonSortOutcome::done);
    const std::string sortedHdr = tmp.read("msghdr.bbs"), sortedIdx = tmp.read("msgidx.bbs");
    const std::string sortedTo = tmp.read("msgtoidx.bbs");
    build({{1, 2, "b", "01-02-23"}, {2, 2, "a", "01-01-23"}});
    tmp.write("msgidx.bbs", sortedIdx);  // renamed already
    tmp.write("msghdr.!!!", sortedHdr);
    tmp.write("msgtoidx.!!!", sortedTo);
    // The journal is four marker bytes and the extension with its closing zero. The length of 4 is
    // given because a plain C string would drop that zero.
    tmp.write(kHudsonSortJournalName, std::string("HSRT") + std::string("bbs\0", 4));
    ASSERT_TRUE(hudsonFinishSort(base));
    EXPECT_EQ(tmp.read("msghdr.bbs"), sortedHdr);
    EXPECT_EQ(tmp.read("msgtoidx.bbs"), sortedTo);
    EXPECT_FALSE(std::filesystem::exists(tmp.file(kHudsonSortJournalName)));
    // Without a journal, new files are what a sort cut short before it left: they go, the base stays.
    tmp.write("msghdr.!!!", old);
    ASSERT_TRUE(hudsonFinishSort(base));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("msghdr.!!!")));
    EXPECT_EQ(tmp.read("msghdr.bbs"), sortedHdr);
}

}  // namespace
