// Pack runs killed at counted file operations and at random moments while zip bundles are made, with more netmail
// written between the runs: every netmail ends in exactly one bundle that a flow file lists, or waits unsent in
// the netmail directory, and no busy flag of a killed run keeps a node off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "msgbase/msg/msg_flags.h"
#include "platform/fault_hook.h"
#include "platform/process.h"
#include "tosser/flow_listed_mail.h"
#include "tosser/pack/pack_system.h"
#include "tosser/timed_kill.h"
#include "transport/bundles/archive_type.h"

namespace {

constexpr const char* kIdPrefix = "pack-netmail-";

long netmailId(const std::string& text) { return numberAfter(text, kIdPrefix); }

class PackBundleKillTest : public ::testing::Test {
protected:
    std::unique_ptr<PackSystem> s;
    const std::vector<FtnAddress> nodes{{2, 5020, 1, 0}, {2, 5020, 2, 0}, {2, 5020, 3, 0}};
    std::map<long, bool> written;  // id -> written with Kill/sent
    unsigned nextNumber = 1;

    // Three zip nodes that take their netmail ("Pack netmail"); archiverDelay slows the archiver, so that kills
    // land while it runs.
    void makeSystem(const char* archiverDelay = nullptr) {
        s = std::make_unique<PackSystem>();
        written.clear();
        nextNumber = 1;
        for (const FtnAddress& node : nodes) {
            NodeRecord& n = s->addNode(node);
            n.archiver = kArchiverZip;
            n.options |= kNodePackNetmail;
        }
        if (archiverDelay) {
            s->dir.write("slowzip", std::string("#!/bin/sh\nsleep ") + archiverDelay + "\nexec zip -j -q \"$@\"\n");
            ASSERT_EQ(::chmod(s->path("slowzip").c_str(), 0755), 0);
            setFieldText(s->config().arcCmd[kArchiverZip], s->path("slowzip") + " %a %f");
        }
        s->write();
    }

    void writeNetmail(int count) {
        for (int i = 0; i < count; ++i) {
            const long id = static_cast<long>(written.size());
            const bool kill = id % 2 == 0;
            s->writeNetmail(nextNumber++, {kUs, nodes[static_cast<size_t>(id) % nodes.size()],
                                           static_cast<uint16_t>(kAttrLocal | (kill ? kAttrKillSent : 0)),
                                           kIdPrefix + std::to_string(id) + "\r"});
            written[id] = kill;
        }
    }

    // Each netmail once: in a listed bundle or unsent in the netmail directory.
    void expectEachOnce(const std::string& context) {
        const FlowListedMail listed = flowListedMail(*s);
        for (const std::string& line : listed.listedTwice) ADD_FAILURE() << context << line << " listed twice";
        for (const std::string& name : listed.unlisted) ADD_FAILURE() << context << name << " is in no flow file";
        std::map<long, int> bundled;
        for (const StoredMessage& m : listed.messages) ++bundled[netmailId(m.text)];
        std::map<long, int> unsent;
        for (const StoredMessage& m : s->msgFiles("netmail/"))
            if (!(m.attribute & kAttrSent)) ++unsent[netmailId(m.text)];
        for (const auto& [id, kill] : written) EXPECT_EQ(bundled[id] + unsent[id], 1) << context << "netmail " << id;
    }
};

// A Pack killed at a counted operation, then more netmail and a Pack that runs to its end: the second one's
// packets go into the bundles the first one left waiting.
TEST_F(PackBundleKillTest, KilledAtEachOperationLosesAndDoublesNothing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    bool finishedUnkilled = false;
    for (int n = 1; n < 300 && !finishedUnkilled; n += 2) {
        makeSystem();
        writeNetmail(6);
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s->system, "TolvoW64", {"Pack"});
        finishedUnkilled = killed.exitCode == 0;
        writeNetmail(6);
        const ProgramResult again = s->pack();
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        EXPECT_FALSE(has(again.output, "is on line")) << "kill:" << n << "\n" << again.output;
        expectEachOnce("kill:" + std::to_string(n) + " ");
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
            return;
        }
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

// A kill inside the write of a mark can stamp the message's change time without writing a byte: the next run
// still finds the message it packed and marks it, instead of packing it again. Every netmail is stamped so after each
// kill, which a committed step's messages must survive.
TEST_F(PackBundleKillTest, AMarkCutShortByTheKillIsFinishedByTheNextRun) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    bool finishedUnkilled = false;
    for (int n = 1; n < 300 && !finishedUnkilled; n += 3) {
        makeSystem();
        writeNetmail(6);
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s->system, "TolvoW64", {"Pack"});
        finishedUnkilled = killed.exitCode == 0;
        for (const std::string& name : s->filesIn("netmail/"))
            ASSERT_EQ(::utimensat(AT_FDCWD, s->path("netmail/" + name).c_str(), nullptr, 0), 0);
        const ProgramResult again = s->pack();
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        expectEachOnce("kill:" + std::to_string(n) + " ");
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
            return;
        }
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

// A Pack whose Nth counted operation fails (a write, a sync, a rename), then a Pack that runs to its end: nothing
// lost or doubled.
TEST_F(PackBundleKillTest, AFailedOperationLosesAndDoublesNothing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    for (int n = 1; n < 160; n += 2) {
        makeSystem();
        writeNetmail(6);
        const std::string fault = "fail:" + std::to_string(n) + "-" + std::to_string(n);
        const ProgramResult failed = runProgramUnder({"env", "TOLVO_FAULT=" + fault}, s->system, "TolvoW64", {"Pack"});
        const ProgramResult again = s->pack();
        ASSERT_EQ(again.exitCode, 0) << fault << "\n" << failed.output << again.output;
        expectEachOnce(fault + " ");
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << fault << "\n" << failed.output << "---- again\n" << again.output;
            return;
        }
    }
}

// A serial wound back (an older tolvo.cfg put back): the next packet's name is that of a member of the waiting
// bundle, which the archiver would replace. It takes another name, and both packets go.
TEST_F(PackBundleKillTest, ANewPacketNeverTakesTheNameOfAWaitingBundlesMember) {
    makeSystem();
    writeNetmail(3);
    ASSERT_EQ(s->pack().exitCode, 0);
    s->write();  // tolvo.cfg as it was before that Pack
    writeNetmail(3);
    const ProgramResult again = s->pack();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    expectEachOnce("");
}

class PackTimedKillSeeds : public PackBundleKillTest, public ::testing::WithParamInterface<unsigned> {};

// Rounds of new netmail, each packed by a Pack killed after a random time; then Packs to the end.
TEST_P(PackTimedKillSeeds, KillsInsideTheArchiverLoseAndDoubleNothing) {
    const unsigned seed = crashSeed(GetParam());
    SCOPED_TRACE("seed " + std::to_string(seed));
    makeSystem("0.15");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(5, 250);
    int kills = 0;
    const std::string log = s->path("runs.log");
    for (int round = 0; round < 10; ++round) {
        writeNetmail(24);
        if (runKilledAfter(s->system, "Pack", std::chrono::milliseconds(delay(random)), log) == 128 + SIGKILL) ++kills;
    }
    std::string finalRuns;
    for (int round = 0; round < 2; ++round) {
        const ProgramResult r = s->pack();
        finalRuns += r.output;
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    EXPECT_GE(kills, 4);
    expectEachOnce("");
    for (const StoredMessage& m : s->msgFiles("netmail/")) EXPECT_TRUE(m.attribute & kAttrSent) << m.text;
    if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << readFile(log) << "---- runs to the end\n" << finalRuns;
        if (const char* keep = std::getenv("TOLVO_KEEP_FAILED")) {
            EXPECT_EQ(std::system(("cp -a " + s->path("") + " " + keep).c_str()), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PackTimedKillSeeds, ::testing::Values(7u, 1009u, 4242u));

}  // namespace
