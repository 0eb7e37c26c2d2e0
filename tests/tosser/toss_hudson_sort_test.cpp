// "Sort new messages" and "Update reply chains" at the end of a toss into the Hudson base: the messages of the run
// ordered by board and date behind those already there and numbered on, and the threads of the whole base linked,
// read back from msghdr.bbs, msgidx.bbs and msgtoidx.bbs byte by byte.
#include <gtest/gtest.h>

#include <memory>

#include <filesystem>
#include <set>

#include "platform/fault_hook.h"
#include "support/fault_environment.h"
#include "support/hudson_raw.h"
#include "toss_system.h"

namespace {

constexpr uint16_t kEchoA = 10;
constexpr uint16_t kEchoB = 11;

PackedMessageSample dated(const std::string& tag, const std::string& subject, const std::string& date) {
    PackedMessageSample m = echoMessage(tag, subject + " " + date, kLinkA);
    m.subject = subject;
    m.date = date;
    return m;
}

class TossHudsonSortTest : public ::testing::Test {
protected:
    std::unique_ptr<TossSystem> sp;

    void SetUp() override { fresh(); }
    void fresh() {
        sp = std::make_unique<TossSystem>();
        TossSystem& s = *sp;
        s.addNode(kLinkA);
        s.addArea({.tag = "ECHO.A", .board = kEchoA, .exports = {exportTo(kLinkA)}});
        s.addArea({.tag = "ECHO.B", .board = kEchoB, .exports = {exportTo(kLinkA)}});
    }

    TossSystem& sys() { return *sp; }
    void toss(const std::string& name, const std::vector<PackedMessageSample>& messages) {
        sp->dropPacket("inbound/", name, type2PlusHeader(kLinkA, kUs, ""), messages);
        const ProgramResult r = sp->toss();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        last = r.output;
    }

    std::vector<SeenHudsonRecord> base() const {
        bool inStep = false;
        std::vector<SeenHudsonRecord> records = readRawHudsonBase(sp->path("msgbase"), inStep);
        EXPECT_TRUE(inStep);
        EXPECT_TRUE(hudsonIndexesMatch(sp->path("msgbase")));
        return records;
    }

    std::string last;
};

using Expected = std::vector<std::tuple<int, int, std::string, int, int>>;  // number, board, subject, prev, next

void expectBase(const std::vector<SeenHudsonRecord>& got, const Expected& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const auto& [number, board, subject, prev, next] = want[i];
        EXPECT_EQ(got[i].number, number) << i;
        EXPECT_EQ(got[i].board, board) << i;
        EXPECT_EQ(got[i].subject, subject) << i;
        EXPECT_EQ(got[i].prev, prev) << i;
        EXPECT_EQ(got[i].next, next) << i;
    }
}

TEST_F(TossHudsonSortTest, NewMessagesSortedBehindTheOldAndThreadsLinked) {
    sys().config().mbOptions |= kMbSortNewMessages | kMbUpdateReplyChains;
    sys().write();
    toss("00000001.pkt",
         {dated("ECHO.B", "Hello", "05 Mar 24  13:00:00"), dated("ECHO.A", "Topic", "04 Mar 24  10:00:00")});
    EXPECT_TRUE(has(last, "Reply chains have been updated")) << last;
    expectBase(base(), {{1, kEchoA, "Topic", 0, 0}, {2, kEchoB, "Hello", 0, 0}});
    // The second run sorts its own messages only; the thread reaches back to the first run's message.
    toss("00000002.pkt",
         {dated("ECHO.A", "Re: Topic", "07 Mar 24  09:00:00"), dated("ECHO.B", "Re: Hello", "06 Mar 24  08:00:00"),
          dated("ECHO.A", "Other", "01 Mar 24  07:00:00"), dated("ECHO.B", "Hello", "06 Mar 24  07:59:00")});
    expectBase(base(), {{1, kEchoA, "Topic", 0, 4},
                        {2, kEchoB, "Hello", 0, 5},
                        {3, kEchoA, "Other", 0, 0},
                        {4, kEchoA, "Re: Topic", 1, 0},
                        {5, kEchoB, "Hello", 2, 6},
                        {6, kEchoB, "Re: Hello", 5, 0}});
}

TEST_F(TossHudsonSortTest, EachSettingAlone) {
    struct Case {
        const char* name;
        uint16_t options;
        Expected want;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"sorting only",
         kMbSortNewMessages,
         {{1, kEchoA, "Re: Topic", 0, 0}, {2, kEchoA, "Topic", 0, 0}, {3, kEchoB, "Other", 0, 0}},
         "New messages have been sorted"},
        {"linking only",
         kMbUpdateReplyChains,
         {{1, kEchoB, "Other", 0, 0}, {2, kEchoA, "Topic", 0, 3}, {3, kEchoA, "Re: Topic", 2, 0}},
         "Reply chains have been updated"},
        {"neither",
         0,
         {{1, kEchoB, "Other", 0, 0}, {2, kEchoA, "Topic", 0, 0}, {3, kEchoA, "Re: Topic", 0, 0}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        sys().config().mbOptions = static_cast<uint16_t>((sys().config().mbOptions & ~0x0007) | c.options);
        sys().write();
        toss("00000001.pkt",
             {dated("ECHO.B", "Other", "05 Mar 24  13:00:00"), dated("ECHO.A", "Topic", "04 Mar 24  10:00:00"),
              dated("ECHO.A", "Re: Topic", "03 Mar 24  10:00:00")});
        expectBase(base(), c.want);
        EXPECT_EQ(has(last, "sorted") || has(last, "Reply chains have been updated"), c.text != nullptr) << last;
        if (c.text) {
            EXPECT_TRUE(has(last, c.text)) << last;
        }
    }
}

// A toss with both settings killed at each of the last counted operations of its run (the sort of the temporary
// files and its renames, the merge, the linking under the lock, the run's end), then tossed again: each message is
// in the base once, the three files in step, msginfo counting them, and nothing of a sort left behind.
TEST_F(TossHudsonSortTest, KilledWhileSortingAndLinkingEachMessageOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    constexpr int kMessages = 8;
    const auto prepare = [this] {
        fresh();
        sys().config().mbOptions |= kMbSortNewMessages | kMbUpdateReplyChains;
        sys().write();
        std::vector<PackedMessageSample> messages;
        for (int n = 0; n < kMessages; ++n) {
            PackedMessageSample m = dated(n % 2 ? "ECHO.A" : "ECHO.B", std::string(n % 3 ? "Re: " : "") + "Thread",
                                          std::to_string(20 - n) + " Mar 24  10:00:00");
            m.text.insert(m.text.find('\r') + 1, "Body " + std::to_string(n) + "\r");
            messages.push_back(m);
        }
        sp->dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs, ""), messages);
    };
    const auto killedAt = [this](int at) {
        FaultEnvironment fault("kill:" + std::to_string(at));
        return sp->toss().exitCode;
    };
    // The run's operations: the first point at which a kill comes too late.
    int low = 1, high = 4000;
    while (low < high) {
        const int mid = (low + high) / 2;
        prepare();
        if (killedAt(mid) == 0)
            high = mid;
        else
            low = mid + 1;
    }
    const int operations = low - 1;
    ASSERT_GT(operations, 60);
    int inSortOrLink = 0;
    for (int at = operations - 60; at <= operations; ++at) {
        SCOPED_TRACE("kill at " + std::to_string(at) + " of " + std::to_string(operations));
        prepare();
        ASSERT_EQ(killedAt(at), 128 + 9);
        inSortOrLink += std::filesystem::exists(sp->path("msgbase/msghdr.tlv")) ? 1 : 0;
        const ProgramResult again = sp->toss();
        ASSERT_EQ(again.exitCode, 0) << again.output;
        std::multiset<std::string> bodies;
        for (const StoredMessage& m : sp->hudson()) {
            const size_t body = m.text.find("Body ");
            if (body != std::string::npos) bodies.insert(m.text.substr(body, m.text.find('\r', body) - body));
        }
        for (int n = 0; n < kMessages; ++n) EXPECT_EQ(bodies.count("Body " + std::to_string(n)), 1u) << n;
        EXPECT_EQ(base().size(), static_cast<size_t>(kMessages));
        const std::string info = readFile(sp->path("msgbase/msginfo.bbs"));
        ASSERT_GE(info.size(), 6u);
        EXPECT_EQ(static_cast<uint8_t>(info[4]) | static_cast<uint8_t>(info[5]) << 8, kMessages);
        for (const auto& entry : std::filesystem::directory_iterator(sp->path("msgbase"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.ends_with(".!!!") || name.ends_with(".tlv")) << name;
        }
    }
    EXPECT_GT(inSortOrLink, 10) << "the kills came after the merge";
}

}  // namespace
