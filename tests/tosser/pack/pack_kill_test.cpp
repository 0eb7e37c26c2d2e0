// A Pack killed at each file operation in turn and run again: every netmail leaves exactly once.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_hook.h"
#include "tosser/pack/pack_system.h"

namespace {

TEST(PackKill, EachNetmailLeavesExactlyOnce) {
    const FtnAddress a{2, 5020, 1, 0}, b{2, 5020, 2, 0};
    bool finishedUnkilled = false;
    for (int n = 1; n < 400 && !finishedUnkilled; n += 3) {
        PackSystem s;
        s.addNode(a);
        s.addNode(b);
        s.writeRules({"*"});
        s.write();
        s.writeNetmail(1, {kUs, a, kAttrLocal, "one\r"});
        s.writeNetmail(2, {kUs, b, kAttrLocal | kAttrKillSent, "two\r"});
        s.writeNetmail(3, {kUs, a, kAttrLocal, "three\r"});
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s.system, "TolvoW64", {"Pack"});
        finishedUnkilled = killed.exitCode == 0;
        const ProgramResult again = s.pack();
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        for (const char* body : {"one\r", "two\r", "three\r"}) {
            int copies = 0;
            // A packet whose bundling was cut off waits as ".QQQ" behind the node's busy flag.
            std::vector<StoredMessage> all = s.outboundPackets();
            for (const StoredMessage& m : packetMessages(s.path("outbound/"), "*.qqq")) all.push_back(m);
            for (const StoredMessage& m : all)
                if (has(m.text, std::string("\r") + body) || m.text.starts_with(body)) ++copies;
            EXPECT_EQ(copies, 1) << "kill:" << n << " " << body;
        }
        EXPECT_TRUE(s.msgFiles("netmail/").empty()) << "kill:" << n;
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

// The directory sync after a step's packets got their names fails: the step is not taken as done, its journal
// stays, and the next Pack finishes it; each netmail leaves once.
TEST(PackKill, AFailedSyncOfThePacketNamesKeepsTheJournal) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    const FtnAddress a{2, 5020, 1, 0};
    bool met = false;
    for (int n = 1; n < 200 && !met; ++n) {
        PackSystem s;
        s.addNode(a);
        s.writeRules({"*"});
        s.write();
        s.writeNetmail(1, {kUs, a, kAttrLocal, "one\r"});
        const std::string fault = "fail:" + std::to_string(n) + "-" + std::to_string(n);
        const ProgramResult failed = runProgramUnder({"env", "TOLVO_FAULT=" + fault}, s.system, "TolvoW64", {"Pack"});
        if (failed.exitCode == 0 && !has(failed.output, "Can't sync")) continue;
        const bool syncFailed = has(failed.output, "Can't sync");
        if (syncFailed) {
            met = true;
            EXPECT_TRUE(std::filesystem::exists(s.path("tolvo.pkj"))) << fault << "\n" << failed.output;
        }
        const ProgramResult again = s.pack();
        ASSERT_EQ(again.exitCode, 0) << fault << "\n" << failed.output << again.output;
        int copies = 0;
        for (const StoredMessage& m : s.outboundPackets())
            if (m.text.starts_with("one\r") || has(m.text, "\rone\r")) ++copies;
        EXPECT_EQ(copies, 1) << fault << "\n" << failed.output << again.output;
        EXPECT_FALSE(std::filesystem::exists(s.path("tolvo.pkj"))) << fault;
    }
    EXPECT_TRUE(met) << "no fault point met the sync of the packet names";
}

}  // namespace
