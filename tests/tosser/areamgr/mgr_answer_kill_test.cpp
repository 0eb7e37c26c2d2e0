// Mgr runs killed while they answer requests that change a node's settings and its links, and one with a rescan:
// after a run to the end the files say what the one reply says, and the rescanned mail reaches the node once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

#include "common/text/wildcard.h"
#include "platform/fault_hook.h"
#include "platform/process.h"
#include "support/toss_samples.h"
#include "tosser/areamgr/areamgr_fixture.h"
#include "tosser/timed_kill.h"

namespace {

constexpr uint16_t kRescanBoard = 10;
const char* const kEchoBodies[] = {"first", "second", "third"};

class MgrAnswerKillTest : public AreaMgrTest {
protected:
    void SetUp() override {
        AreaMgrTest::SetUp();
        s.nodes[0].archiver = 0;  // so that %COMPRESS NONE is a change
        NodeRecord& c = s.addNode(kLinkC);
        c.areaMgrPwd.set("CPW");
        c.groupMask = kGroupA;
        c.options |= kNodeAllowRescan;
        s.addArea({.tag = "HUDSON.ECHO",
                   .board = kRescanBoard,
                   .exports = {exportTo(kLinkB)},
                   .options = kMgrArea,
                   .groupMask = kGroupA});
        s.write();
        // The rescan's mail: tossed from B, the only other link, so nothing is in the outbound yet.
        std::vector<PackedMessageSample> echo;
        for (const char* body : kEchoBodies) echo.push_back(echoMessage("HUDSON.ECHO", body, kLinkB));
        s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs, ""), echo);
        const ProgramResult tossed = s.toss();
        ASSERT_EQ(tossed.exitCode, 0) << tossed.output;
        ASSERT_EQ(s.hudson(kRescanBoard).size(), std::size(kEchoBodies));
        ASSERT_TRUE(s.packetMessages("outbound/").empty());
    }

    // Times each rescanned message reached C, by its body.
    std::map<std::string, int> rescannedToC() const {
        std::map<std::string, int> sent;
        for (const StoredMessage& m : s.packetMessages("outbound/"))
            if (m.destination == kLinkC) ++sent[m.subject.substr(std::string("About ").size())];
        return sent;
    }

    // The status reports sent to node.
    std::vector<StoredMessage> reportsTo(FtnAddress node) const {
        std::vector<StoredMessage> out;
        for (StoredMessage& m : replies("status report"))
            if (has(m.text, "status report for " + formatAddress(node) + " ")) out.push_back(std::move(m));
        return out;
    }

    // Nothing of an answer is left half done: no journal, no staged file, no packet waiting under another name.
    void expectNothingStaged() const {
        EXPECT_FALSE(s.exists("tolvo.rqj"));
        for (const std::string& name : s.filesIn("")) EXPECT_FALSE(matchFileMask("*.rqw", name)) << name;
        for (const std::string& name : s.filesIn("outbound/"))
            EXPECT_TRUE(matchFileMask("*.pkt", name) || matchFileMask("*.?lo", name)) << name;
    }

    const NodeRecord& storedNode(FtnAddress address, std::vector<NodeRecord>& nodes) const {
        nodes = storedNodes(s.system);
        for (const NodeRecord& n : nodes)
            if (n.node == address) return n;
        ADD_FAILURE() << formatAddress(address) << " is not in tolvo.nod";
        return nodes.front();
    }
};

TEST_F(MgrAnswerKillTest, RescanIsBundledForTheNodeOnceTheAnswerIsCommitted) {
    request("CPW", "+HUDSON.ECHO\r%RESCAN\r", kLinkC);
    const ProgramResult run = mgr();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(has(run.output, "ERROR")) << run.output;
    EXPECT_EQ(rescannedToC(), (std::map<std::string, int>{{"first", 1}, {"second", 1}, {"third", 1}}));
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "HUDSON.ECHO")) << "the rescan is logged";
    expectNothingStaged();
}

TEST_F(MgrAnswerKillTest, KilledAtEachOperationSettingsAndReplyAgreeAndTheRescanGoesOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    killAtEachOperation(
        400,
        [&] {
            // A's new passwords are checked against the request's own: answered twice, the second would be refused.
            request("MGRPW", "%PWD NEWPW1\r%PKTPWD NEWPKT\r%PASSIVE\r%COMPRESS NONE\r-ECHO3\r+ECHO1\r", kLinkA,
                    "AreaFix", 1);
            request("CPW", "+HUDSON.ECHO\r%RESCAN\r", kLinkC, "AreaFix", 2);
        },
        [&](int n) {
            const std::vector<StoredMessage> toA = reportsTo(kLinkA);
            ASSERT_EQ(toA.size(), 1u) << "kill:" << n;
            for (const char* line :
                 {"AreaMgr pwd : new password accepted", "Packet pwd  : new password accepted",
                  "Node status : PASSIVE (new setting)", "Compression : None (new setting)", " removed\r", " added\r"})
                EXPECT_TRUE(has(toA[0].text, line)) << "kill:" << n << " " << line << "\n" << toA[0].text;
            std::vector<NodeRecord> nodes;
            const NodeRecord& a = storedNode(kLinkA, nodes);
            EXPECT_EQ(a.areaMgrPwd.view(), "NEWPW1") << "kill:" << n;
            EXPECT_EQ(a.packetPwd.view(), "NEWPKT") << "kill:" << n;
            EXPECT_EQ(a.options & kNodeActive, 0) << "kill:" << n;
            EXPECT_EQ(a.archiver, 0xFF) << "kill:" << n;
            EXPECT_FALSE(connected("ECHO3", kLinkA)) << "kill:" << n;
            EXPECT_TRUE(connected("ECHO1", kLinkA)) << "kill:" << n;

            const std::vector<StoredMessage> toC = reportsTo(kLinkC);
            ASSERT_EQ(toC.size(), 1u) << "kill:" << n;
            EXPECT_TRUE(has(toC[0].text, " added\r")) << "kill:" << n << "\n" << toC[0].text;
            EXPECT_TRUE(connected("HUDSON.ECHO", kLinkC)) << "kill:" << n;
            const std::map<std::string, int> sent = rescannedToC();
            EXPECT_EQ(sent.size(), std::size(kEchoBodies)) << "kill:" << n;
            for (const auto& [body, times] : sent) EXPECT_EQ(times, 1) << "kill:" << n << " " << body;
            for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.to, "AreaFix") << "kill:" << n;
            expectNothingStaged();
        });
}

// A file operation that fails once, anywhere in the run that answers two requests: each is answered once by that
// run or the next, and the settings and links are the ones its answer confirms.
TEST_F(MgrAnswerKillTest, AnOperationFailingOnceLeavesEachRequestAnsweredOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    const std::string root = s.path("");
    const std::string copy = root.substr(0, root.size() - 1) + "-copy";
    ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
    // From the system as set up, with the two requests: the Mgr run under fault.
    auto runUnder = [&](const std::string& fault) {
        EXPECT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", root, copy}).succeeded());
        request("MGRPW", "%PWD NEWPW1\r-ECHO3\r", kLinkA, "AreaFix", 1);
        request("CPW", "+HUDSON.ECHO\r", kLinkC, "AreaFix", 2);
        return runProgramUnder({"env", "TOLVO_FAULT=" + fault}, s.system, "TolvoW64", {"Mgr"});
    };
    // The run's counted operations: the first kill point it outlives.
    int low = 1, high = 4096;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (runUnder("kill:" + std::to_string(mid)).exitCode == 0)
            high = mid;
        else
            low = mid + 1;
    }
    ASSERT_GT(low, 10);
    for (int n = 1; n < low; ++n) {
        const std::string fault = "fail:" + std::to_string(n) + "-" + std::to_string(n);
        const ProgramResult failed = runUnder(fault);
        const ProgramResult again = mgr();
        const std::vector<StoredMessage> toA = reportsTo(kLinkA), toC = reportsTo(kLinkC);
        ASSERT_EQ(toA.size(), 1u) << fault << "\n" << failed.output << again.output;
        ASSERT_EQ(toC.size(), 1u) << fault << "\n" << failed.output << again.output;
        std::vector<NodeRecord> nodes;
        EXPECT_EQ(storedNode(kLinkA, nodes).areaMgrPwd.view(), "NEWPW1") << fault;
        EXPECT_FALSE(connected("ECHO3", kLinkA)) << fault;
        EXPECT_TRUE(connected("HUDSON.ECHO", kLinkC)) << fault;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << fault << "\n" << failed.output << again.output;
            return;
        }
    }
}

class MgrAnswerTimedKillSeeds : public MgrAnswerKillTest, public ::testing::WithParamInterface<unsigned> {};

// Rounds in which A switches between PASSIVE and ACTIVE and C asks for a rescan, each answered by a Mgr killed
// after a random time; then a Mgr to the end. Every request has one reply, A's status is the one its last reply
// confirms, and C got the rescanned mail once per rescan reply.
TEST_P(MgrAnswerTimedKillSeeds, SettingsFollowTheRepliesAndEachRescanGoesOnce) {
    const unsigned seed = crashSeed(GetParam());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 25);
    const std::string log = s.path("runs.log");
    unsigned number = 1;
    std::vector<std::string> ids;
    int kills = 0;
    auto drop = [&](FtnAddress from, const char* password, const std::string& lines) {
        const std::string id = formatAddress(from) + " " + std::to_string(0x6000 + number++);
        const std::string text = "\x01INTL 2:5020/999 " + formatAddress(from) + "\r\x01MSGID: " + id + "\r" + lines;
        // Above every message there, so that the requests are answered in the order sent.
        unsigned above = 0;
        for (const std::string& name : s.filesIn("netmail/"))
            above = std::max(above, static_cast<unsigned>(std::strtoul(name.c_str(), nullptr, 10)));
        s.dir.write(
            "netmail/" + std::to_string(above + 1) + ".msg",
            rawMsg("Down Sysop", "AreaFix", password, "01 Jan 24  10:00:00", kAttrPrivate, text, from.net, from.node));
        ids.push_back(id);
    };
    // Rounds go on until a few runs were killed (a fast machine finishes more of them), ending with ACTIVE.
    for (int round = 0; round < 40 && (round < 8 || kills < 4 || round % 2 == 1); ++round) {
        drop(kLinkA, "MGRPW", round % 2 ? "%ACTIVE\r" : "%PASSIVE\r");
        drop(kLinkC, "CPW", "+HUDSON.ECHO\r=HUDSON.ECHO\r");
        if (runKilledAfter(s.system, "Mgr", std::chrono::milliseconds(delay(random)), log) == 128 + SIGKILL) ++kills;
    }
    EXPECT_GE(kills, 1);
    const ProgramResult last = mgr();
    ASSERT_EQ(last.exitCode, 0) << last.output;

    std::map<std::string, int> answered;
    for (const StoredMessage& m : replies()) ++answered[replyIdOf(m.text)];
    for (const std::string& id : ids) EXPECT_EQ(answered[id], 1) << id;
    const std::vector<StoredMessage> toA = reportsTo(kLinkA);
    ASSERT_FALSE(toA.empty());
    std::vector<NodeRecord> nodes;
    const bool active = (storedNode(kLinkA, nodes).options & kNodeActive) != 0;
    // The last round asked for ACTIVE.
    EXPECT_TRUE(active);
    EXPECT_TRUE(has(toA.back().text, "Node status : ACTIVE (new setting)")) << toA.back().text;
    const size_t rescans = reportsTo(kLinkC).size();
    for (const auto& [body, times] : rescannedToC()) EXPECT_EQ(static_cast<size_t>(times), rescans) << body;
    EXPECT_EQ(rescannedToC().size(), std::size(kEchoBodies));
    expectNothingStaged();
    if (::testing::Test::HasFailure()) ADD_FAILURE() << readFile(log);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MgrAnswerTimedKillSeeds, ::testing::Values(11u, 2027u));

}  // namespace
