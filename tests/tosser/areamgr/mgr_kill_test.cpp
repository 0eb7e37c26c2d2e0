// Mgr runs killed at counted file operations and run again: each AreaMgr and PING request is answered once, its
// change is made, and no two replies share a MSGID.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/fault_hook.h"
#include "platform/process.h"
#include "tosser/areamgr/areamgr_fixture.h"
#include "tosser/timed_kill.h"

namespace {

// Leaves requests in netmail, has Mgr killed while it answers them, and judges the result from
// what is on disk: the replies, the messages left in netmail and, in the first test, the stored
// links. That test hands killAtEachOperation one step that drops three requests and one that
// checks the outcome for kill point n. The timed test lets requests and replies pile up over its
// rounds, so it checks only after a last Mgr that runs to the end.
class MgrKillTest : public AreaMgrTest {};

// The result keeps the "\x01MSGID: " prefix and stops before the CR, or at the end of the text if
// there is none. Without a MSGID it is empty, so two replies lacking one also count as a
// duplicate.
std::string msgIdOf(const std::string& text) {
    const size_t at = text.find("\x01MSGID: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
}

TEST_F(MgrKillTest, KilledAtEachOperationEachRequestIsAnsweredOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    s.write();
    killAtEachOperation(
        300,
        [&] {
            request("MGRPW", "+ECHO1\r", kLinkA, "AreaFix", 1);
            request("MGRPW", "-ECHO3\r", kLinkA, "AreaFix", 2);
            request("ping", "are you there\r", kLinkA, "PING", 3);
        },
        [&](int n) {
            const std::vector<StoredMessage> answers = replies();
            EXPECT_EQ(answers.size(), 2u) << "kill:" << n;
            std::set<std::string> ids;
            for (const StoredMessage& m : answers) EXPECT_TRUE(ids.insert(msgIdOf(m.text)).second) << "kill:" << n;
            // The PING answer is counted by its sender's name, apart from the two AreaMgr replies
            // above.
            int pongs = 0;
            for (const StoredMessage& m : s.msgFiles("netmail/")) {
                EXPECT_NE(m.to, "AreaFix") << "kill:" << n;
                EXPECT_NE(m.to, "PING") << "kill:" << n;
                if (m.from == "Tolvo PING bot") ++pongs;
            }
            EXPECT_EQ(pongs, 1) << "kill:" << n;
            EXPECT_TRUE(connected("ECHO1", kLinkA)) << "kill:" << n;
            EXPECT_FALSE(connected("ECHO3", kLinkA)) << "kill:" << n;
        });
}

class MgrTimedKillSeeds : public MgrKillTest, public ::testing::WithParamInterface<unsigned> {};

// Rounds of new requests, each answered by a Mgr killed after a random time; then a Mgr to the end: every request
// has one reply, and the replies' MSGIDs differ.
TEST_P(MgrTimedKillSeeds, EachRequestIsAnsweredOnce) {
    const unsigned seed = crashSeed(GetParam());
    SCOPED_TRACE("seed " + std::to_string(seed));
    s.write();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(1, 40);
    const std::string log = s.path("runs.log");
    unsigned number = 1;
    std::vector<std::string> ids;
    int kills = 0;
    for (int round = 0; round < 10; ++round) {
        // number runs on across rounds, so the 40 ids differ: the first ends in 20481 (0x5000 +
        // 1). Odd numbers link ECHO1, even ones unlink it.
        for (int i = 0; i < 4; ++i, ++number) {
            const std::string id = formatAddress(kLinkA) + " " + std::to_string(0x5000 + number);
            const std::string text = "\x01INTL 2:5020/999 " + formatAddress(kLinkA) + "\r\x01MSGID: " + id + "\r" +
                                     (number % 2 ? "+ECHO1\r" : "-ECHO1\r");
            unsigned free = 1;  // not over a reply of an earlier round
            while (s.exists("netmail/" + std::to_string(free) + ".msg")) ++free;
            s.dir.write("netmail/" + std::to_string(free) + ".msg",
                        rawMsg("Down Sysop", "AreaFix", "MGRPW", "01 Jan 24  10:00:00", kAttrPrivate, text, kLinkA.net,
                               kLinkA.node));
            ids.push_back(id);
        }
        // A killed run reports 128 + 9 = 137; one that finishes before its delay is not counted.
        if (runKilledAfter(s.system, "Mgr", std::chrono::milliseconds(delay(random)), log) == 128 + SIGKILL) ++kills;
    }
    EXPECT_GE(kills, 3);
    const ProgramResult last = mgr();
    ASSERT_EQ(last.exitCode, 0) << last.output;
    std::map<std::string, int> answered;
    std::set<std::string> msgIds;
    for (const StoredMessage& m : replies()) {
        ++answered[replyIdOf(m.text)];
        EXPECT_TRUE(msgIds.insert(msgIdOf(m.text)).second) << msgIdOf(m.text) << " on two replies";
    }
    // operator[] gives 0 for an id without a reply, so a lost request fails here just as one
    // answered twice does.
    for (const std::string& id : ids) EXPECT_EQ(answered[id], 1) << id;
    for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.to, "AreaFix") << m.text;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << readFile(log);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MgrTimedKillSeeds, ::testing::Values(7u, 1009u, 4242u));

}  // namespace
