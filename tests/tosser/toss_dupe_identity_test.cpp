// Messages whose duplicate keys are equal by construction, through the real "TolvoW64 Toss": both are stored, and a
// resent copy of each is still a duplicate; without a fitting tolvo64.dup the stored keys count by the key alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "platform/fault_hook.h"
#include "platform/file_ops.h"
#include "support/message_builder.h"
#include "toss_system.h"

namespace {

// 'B' << 24 ^ 0x10000001 is 'C' << 24 ^ 0x11000001: in the key the serial cancels the first letter of the sender.
PackedMessageSample fromWithSerial(const char* name, const char* serial) {
    PackedMessageSample m = echoMessage("JAM.ECHO", std::string("Greetings from ") + name, kLinkA);
    m.from = name;
    m.subject = "Hello";
    const size_t msgId = m.text.find("\x01MSGID: ");
    m.text.replace(msgId, m.text.find('\r', msgId) - msgId, std::string("\x01MSGID: 2:5020/999 ") + serial);
    return m;
}

const PackedMessageSample kBob = fromWithSerial("Bob", "10000001");
const PackedMessageSample kCarl = fromWithSerial("Carl", "11000001");

class TossDupeIdentityTest : public TossRunTest {
protected:
    std::string jamBase() const { return s.path("msgbase/jamecho"); }
    ProgramResult tossPacket(const std::string& name, const std::vector<PackedMessageSample>& messages) {
        s.dropPacket("inbound/", name, fromA(), messages);
        return s.toss();
    }
    std::vector<std::string> senders(const std::vector<StoredMessage>& messages) const {
        std::vector<std::string> names;
        for (const StoredMessage& m : messages) names.push_back(m.from);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TossDupeIdentityTest, SharedKeyStoresBothAndCatchesACopyOfEach) {
    s.write();
    ProgramResult r = tossPacket("00000001.pkt", {kBob, kCarl, kCarl});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(senders(s.jam(jamBase())), (std::vector<std::string>{"Bob", "Carl"}));
    EXPECT_EQ(senders(s.hudson(kTestDupBoard)), std::vector<std::string>{"Carl"}) << "the copy within the run";
    EXPECT_TRUE(s.exists("tolvo64.dup"));

    r = tossPacket("00000002.pkt", {kCarl, kBob});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "tolvo64.dup")) << r.output;
    EXPECT_EQ(s.jam(jamBase()).size(), 2u);
    EXPECT_EQ(senders(s.hudson(kTestDupBoard)), (std::vector<std::string>{"Bob", "Carl", "Carl"}));
}

// The keys stored before tolvo64.dup went missing have no identity: a key match counts, as it did before the
// identities were kept. The run says so, and the next one has a fitting tolvo64.dup again.
TEST_F(TossDupeIdentityTest, WithoutTheIdentityFileTheStoredKeysCountByTheKeyAlone) {
    s.write();
    ASSERT_EQ(tossPacket("00000001.pkt", {kBob}).exitCode, 0);
    ASSERT_TRUE(deleteFile(s.path("tolvo64.dup")));

    ProgramResult r = tossPacket("00000002.pkt", {kCarl, kBob});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "tolvo64.dup is missing or does not belong to")) << r.output;
    EXPECT_EQ(senders(s.jam(jamBase())), std::vector<std::string>{"Bob"});
    EXPECT_EQ(senders(s.hudson(kTestDupBoard)), (std::vector<std::string>{"Bob", "Carl"}));

    r = tossPacket("00000003.pkt", {kBob});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "tolvo64.dup")) << r.output;
    EXPECT_EQ(s.hudson(kTestDupBoard).size(), 3u);
}

TEST_F(TossDupeIdentityTest, IdentitiesOffKeepTheKeysAlone) {
    s.write();
    setenv("TOLVO_DUP_IDENTITY", "0", 1);
    const ProgramResult r = tossPacket("00000001.pkt", {kBob, kCarl});
    unsetenv("TOLVO_DUP_IDENTITY");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(senders(s.jam(jamBase())), std::vector<std::string>{"Bob"});
    EXPECT_EQ(senders(s.hudson(kTestDupBoard)), std::vector<std::string>{"Carl"});
    EXPECT_TRUE(s.exists("tolvo32.dup"));
    EXPECT_FALSE(s.exists("tolvo64.dup"));
}

// Killed at counted file operations, then tossed again until the inbound is empty: the identities go with their
// keys through the commit, the journal, the recovery and the save, so no message of a pair sharing a key is lost
// to the other, and afterwards a copy of each is a duplicate.
TEST_F(TossDupeIdentityTest, KilledTossesLoseNoMessageOfAPairSharingAKey) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    s.write();
    constexpr int kPairs = 12;
    std::vector<std::pair<std::string, std::string>> packets;  // name, contents
    for (int i = 0; i < kPairs; ++i) {
        char serial[2][9];
        std::snprintf(serial[0], sizeof serial[0], "%08x", 0x10000000 + i);
        std::snprintf(serial[1], sizeof serial[1], "%08x", 0x11000000 + i);
        for (int n = 0; n < 2; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%08x.pkt", 2 * i + n + 1);
            const PackedMessageSample m = fromWithSerial(n == 0 ? "Bob" : "Carl", serial[n]);
            packets.emplace_back(name, packetFile(fromA(), {m}));
        }
    }
    // One packet at a time, so that the second of a pair meets the first as the killed runs and their
    // recoveries left it.
    std::mt19937 random(20270104);
    std::uniform_int_distribution<unsigned> at(1, 80);
    int kills = 0;
    for (const auto& [name, contents] : packets) {
        s.dir.write("inbound/" + name, contents);
        for (int run = 0; run < 50 && !s.filesIn("inbound/").empty(); ++run) {
            setenv("TOLVO_FAULT", ("kill:" + std::to_string(at(random))).c_str(), 1);
            const ProgramResult r = s.toss();
            unsetenv("TOLVO_FAULT");
            if (r.exitCode == 128 + SIGKILL)
                ++kills;
            else
                ASSERT_EQ(r.exitCode, 0) << r.output;
        }
        ASSERT_TRUE(s.filesIn("inbound/").empty()) << name;
    }
    const ProgramResult last = s.toss();
    ASSERT_EQ(last.exitCode, 0) << last.output;
    EXPECT_GE(kills, 2 * kPairs);
    EXPECT_EQ(s.jam(jamBase()).size(), 2u * kPairs);
    EXPECT_TRUE(s.hudson(kTestDupBoard).empty());

    for (const auto& [name, contents] : packets) s.dir.write("inbound/" + name, contents);
    const ProgramResult again = s.toss();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(s.jam(jamBase()).size(), 2u * kPairs);
    EXPECT_EQ(s.hudson(kTestDupBoard).size(), 2u * kPairs);
}

}  // namespace

namespace {
// Scan keys what it exports as the toss keys what comes in: the same message, read from the base once and from a
// packet once, has the same identity.
TEST_F(TossDupeIdentityTest, MessageScannedOutIsADuplicateWhenItComesBack) {
    s.write();
    for (const char* text : {"Written here, without a MSGID\r", "\x01MSGID: 2:5020/999 abcd0001\rWith one\r"}) {
        SCOPED_TRACE(text);
        JamSettings settings;
        settings.messageBaseDir = s.path("msgbase/");
        JamBases editor(settings);
        const MessageRecord local = makeMessage(
            {.from = "Test Sysop", .to = "All", .subject = "local", .date = {2026, 12, 31, 23, 59, 58}, .text = text},
            64);
        ASSERT_TRUE(jamWriteMessage(editor, jamBase(), local, MessageSource::local));
        editor.closeAll();
        const ProgramResult scan = runProgram(s.system, "TolvoW64", {"Scan"});
        ASSERT_EQ(scan.exitCode, 0) << scan.output;
        std::vector<std::string> sent;
        for (const std::string& name : s.filesIn("outbound/"))
            if (matchFileMask("*.pkt", name)) sent.push_back(name);
        ASSERT_EQ(sent.size(), 1u) << scan.output;
        // Back from the link: through the trusted local packets directory, which takes a packet addressed to it.
        ASSERT_TRUE(renameReplacing(s.path("outbound/" + sent[0]), s.path("localpkt/" + sent[0])));
        const size_t dupes = s.hudson(kTestDupBoard).size();
        const ProgramResult toss = s.toss();
        ASSERT_EQ(toss.exitCode, 0) << toss.output;
        EXPECT_EQ(s.hudson(kTestDupBoard).size(), dupes + 1) << toss.output;
    }
    EXPECT_EQ(s.jam(jamBase()).size(), 2u);
}
}  // namespace
