// A disk that fails for a stretch of operations: a write fails and so does what should undo it (the cut-back of a
// JAM base, of a commit record, of a Hudson merge). What the next run reads must then tell it what to finish or
// undo: every message is stored once, no JAM header is left without its index record, nothing goes to the bad
// board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "msgbase/jam/jam_records.h"
#include "platform/fault_hook.h"
#include "platform/process.h"
#include "toss_system.h"

namespace {

constexpr int kCommitted = 4;  // in the local packet, committed before the failing one
constexpr int kFailing = 13;
constexpr unsigned kStretch = 4;  // the failed write and the cut-back of its files

struct FaultEnvironment {
    explicit FaultEnvironment(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultEnvironment() { unsetenv("TOLVO_FAULT"); }
};

// Headers in the .jhr file, deleted ones too.
size_t headerCount(const std::string& headers) {
    size_t count = 0;
    for (size_t at = sizeof(JamBaseHeader); at + sizeof(JamMessageHeader) <= headers.size(); ++count) {
        JamMessageHeader h;
        std::memcpy(&h, headers.data() + at, sizeof h);
        at += sizeof h + h.subfieldLen;
    }
    return count;
}

class TossRollBackFailureTest : public TossRunTest {
protected:
    void SetUp() override {
        if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
        TossRunTest::SetUp();
    }

    std::string copy;

    // The system before the run, kept aside for restore().
    void prepare() {
        s.write();
        std::vector<PackedMessageSample> first, second;
        for (int i = 0; i < kCommitted; ++i) first.push_back(echoMessage(areaOf(i), text(i), kLinkA));
        for (int i = kCommitted; i < kCommitted + kFailing; ++i)
            second.push_back(echoMessage(areaOf(i), text(i), kLinkA));
        s.dropPacket("localpkt/", "00000001.pkt", fromA(), first);
        s.dropPacket("inbound/", "00000002.pkt", fromA(), second);
        const std::string root = s.path("");
        copy = root.substr(0, root.size() - 1) + "-copy";
        ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
    }
    void restore() {
        ASSERT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", s.path(""), copy}).succeeded());
    }
    void TearDown() override {
        if (!copy.empty()) static_cast<void>(runProgram({"rm", "-rf", copy}));
    }

    static std::string areaOf(int i) { return i % 3 == 2 ? "HUDSON.ECHO" : "JAM.ECHO"; }
    static std::string text(int i) { return "rollback message " + std::to_string(i) + " "; }

    void expectEachOnce(const std::string& trace) {
        const std::string base = s.path("msgbase/jamecho");
        std::map<int, int> seen;
        std::vector<StoredMessage> all = s.jam(base);
        for (const StoredMessage& m : s.hudson(10)) all.push_back(m);
        for (const StoredMessage& m : all)
            for (int i = 0; i < kCommitted + kFailing; ++i)
                if (has(m.text, text(i))) ++seen[i];
        for (int i = 0; i < kCommitted + kFailing; ++i) EXPECT_EQ(seen[i], 1) << "message " << i << "\n" << trace;
        EXPECT_EQ(headerCount(s.dir.read("msgbase/jamecho.jhr")),
                  s.dir.read("msgbase/jamecho.jdx").size() / sizeof(JamIndexRecord))
            << trace;
        EXPECT_TRUE(s.hudson(kTestBadBoard).empty()) << trace;
        EXPECT_FALSE(s.exists("tolvo.jnl")) << trace;
    }
};

// Every stretch of failing operations in the run, each from a fresh system, then clean runs until the inbound
// directory is empty.
TEST_F(TossRollBackFailureTest, FailedCutBackKeepsTheJournalForTheNextRun) {
    prepare();
    // The run's operations: a kill past the last one lets it end well.
    unsigned low = 1, high = 20000;
    while (low < high) {
        const unsigned mid = (low + high) / 2;
        restore();
        FaultEnvironment fault("kill:" + std::to_string(mid));
        if (s.toss().exitCode == 0)
            high = mid;
        else
            low = mid + 1;
    }
    ASSERT_LT(low, 20000u);
    bool met = false;
    bool syncMet = false;
    for (unsigned at = 1; at < low; ++at) {
        restore();
        ProgramResult faulty;
        {
            FaultEnvironment fault("fail:" + std::to_string(at) + "-" + std::to_string(at + kStretch - 1));
            faulty = s.toss();
        }
        std::string trace = "failing from " + std::to_string(at) + "\n" + faulty.output;
        if (has(faulty.output, "Can't cut the JAM bases back to the last commit")) {
            met = true;
            EXPECT_TRUE(s.exists("tolvo.jnl")) << trace;
            EXPECT_TRUE(s.exists("inbound/00000002.pkt")) << trace;
        }
        // A disposal the disk may lose keeps the journal, by which the next run disposes of the packet again.
        if (has(faulty.output, "Can't sync ")) {
            syncMet = true;
            EXPECT_TRUE(s.exists("tolvo.jnl")) << trace;
        }
        // At least one: a run cut short before its Hudson merge leaves that to the next.
        for (int run = 0; run < 3 && (run == 0 || s.exists("tolvo.jnl") || !s.filesIn("inbound/").empty() ||
                                      !s.filesIn("localpkt/").empty());
             ++run) {
            const ProgramResult clean = s.toss();
            trace += clean.output;
            EXPECT_EQ(clean.exitCode, 0) << trace;
        }
        expectEachOnce(trace);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(met) << "no stretch met a JAM write and its cut-back";
    EXPECT_TRUE(syncMet) << "no stretch met the sync of a disposal";
}

}  // namespace
