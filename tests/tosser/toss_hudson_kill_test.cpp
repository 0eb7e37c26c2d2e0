// A toss into a Hudson area killed at each counted operation in turn (the temporary files, their merge into the
// real files and the removal of the merged set among them), then a run that recovers and a run with one more
// packet: msginfo.bbs always counts what msghdr.bbs holds and every message is stored once.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>

#include "msgbase/hudson/hudson_records.h"
#include "platform/fault_hook.h"
#include "support/fault_environment.h"
#include "support/message_builder.h"
#include "toss_system.h"

namespace {

constexpr uint16_t kBoard = 10;
constexpr const char* kIdPrefix = "hudson-kill-";
constexpr int kPerPacket = 4;

std::unique_ptr<TossSystem> hudsonSystem() {
    auto s = std::make_unique<TossSystem>();
    s->addNode(kLinkA);
    s->addArea({.tag = "HUD.ECHO", .board = kBoard, .exports = {exportTo(kLinkA)}});
    s->write();
    return s;
}

void dropEcho(const TossSystem& s, const std::string& name, int firstId) {
    std::vector<PackedMessageSample> messages;
    for (int id = firstId; id < firstId + kPerPacket; ++id)
        messages.push_back(echoMessage("HUD.ECHO", kIdPrefix + std::to_string(id) + " text", kLinkA));
    s.dropPacket("inbound/", name, type2PlusHeader(kLinkA, kUs), messages);
}

int messageId(const std::string& text) {
    const size_t at = text.find(kIdPrefix);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(kIdPrefix));
}

void expectInfoCountsHeaders(const TossSystem& s) {
    const std::string headers = readFile(s.path("msgbase/msghdr.bbs"));
    const std::string infoBytes = readFile(s.path("msgbase/msginfo.bbs"));
    ASSERT_EQ(headers.size() % sizeof(HudsonHeader), 0u);
    ASSERT_GE(infoBytes.size(), sizeof(HudsonInfo));
    HudsonInfo info;
    std::memcpy(&info, infoBytes.data(), sizeof info);
    const size_t stored = s.hudson().size();
    EXPECT_EQ(headers.size() / sizeof(HudsonHeader), stored) << "no deleted headers are expected";
    EXPECT_EQ(info.totalMsgs, stored);
    EXPECT_EQ(info.activeMsgs[kBoard - 1], stored);
    EXPECT_EQ(std::accumulate(std::begin(info.activeMsgs), std::end(info.activeMsgs), 0u), stored);
    EXPECT_EQ(info.highMsg, stored);
}

TEST(TossHudsonKill, EveryKillPointRecoversToAConsistentBase) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    int killed = 0;
    for (unsigned at = 1; at < 1000; ++at) {
        SCOPED_TRACE("kill at operation " + std::to_string(at));
        const auto s = hudsonSystem();
        dropEcho(*s, "00000001.pkt", 0);
        ProgramResult first;
        {
            FaultEnvironment fault("kill:" + std::to_string(at));
            first = s->toss();
        }
        if (first.exitCode != 128 + SIGKILL) {
            ASSERT_EQ(first.exitCode, 0) << first.output;
            break;  // the run ended before the operation counted: every point is swept
        }
        ++killed;
        const ProgramResult recovered = s->toss();
        ASSERT_EQ(recovered.exitCode, 0) << recovered.output;
        // The next run's messages go through a new temporary set.
        dropEcho(*s, "00000002.pkt", kPerPacket);
        const ProgramResult next = s->toss();
        ASSERT_EQ(next.exitCode, 0) << next.output;
        EXPECT_FALSE(has(recovered.output + next.output, "damaged")) << recovered.output << next.output;

        std::map<int, int> times;
        for (const StoredMessage& m : s->hudson(kBoard)) ++times[messageId(m.text)];
        for (int id = 0; id < 2 * kPerPacket; ++id) EXPECT_EQ(times[id], 1) << "message " << id;
        EXPECT_EQ(times.size(), static_cast<size_t>(2 * kPerPacket));
        EXPECT_TRUE(s->hudson(kTestDupBoard).empty());
        expectInfoCountsHeaders(*s);
        for (const std::string& name : s->filesIn("msgbase/"))
            EXPECT_FALSE(matchFileMask("*.tlv", name)) << name << " left";
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(killed, 10);
}

}  // namespace
