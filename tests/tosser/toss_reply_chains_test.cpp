// "Update reply chains" in a toss: a thread tossed into a JAM area, in one run or over two, has its links
// (ReplyTo, Reply1st, ReplyNext) set in the message headers after the run, as Maint sets them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "msgbase/jam/jam_records.h"
#include "toss_system.h"

namespace {

// Tosses packets whose MSGID and REPLY lines form a known thread, then compares the links stored
// in the JAM headers with a written-out list. The links are message numbers counted from 1, and 0
// means no link. Messages are built with fixed ids, dropped and tossed by the fixture, and read
// back from the base's files. A test must set its option and write the configuration before its
// first toss; the base then lives on between the tosses of one test.
struct Links {
    uint32_t replyTo = 0, reply1st = 0, replyNext = 0;
    bool operator==(const Links&) const = default;
};

// A file that cannot be opened gives an empty string, so a missing base shows up as an empty list
// of links.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The links of each message, through the index, in number order.
std::vector<Links> linksOf(const std::string& base) {
    const std::string jhr = bytesOf(base + ".jhr"), jdx = bytesOf(base + ".jdx");
    std::vector<Links> out;
    // The bound leaves out a cut-off record at the end of the index.
    for (size_t at = 0; at + sizeof(JamIndexRecord) <= jdx.size(); at += sizeof(JamIndexRecord)) {
        JamIndexRecord record;
        std::memcpy(&record, jdx.data() + at, sizeof record);
        JamMessageHeader h;
        // An offset beyond the header file ends the list early, and the comparison then fails on
        // its length instead of reading outside the string.
        if (record.hdrOffset + sizeof h > jhr.size()) break;
        std::memcpy(&h, jhr.data() + record.hdrOffset, sizeof h);
        out.push_back({h.replyTo, h.reply1st, h.replyNext});
    }
    return out;
}

const FtnAddress kLink{2, 5020, 1, 0};

PackedMessageSample threadMessage(const std::string& id, const std::string& replyTo, const std::string& body) {
    PackedMessageSample m = echoMessage("JAM.ECHO", body, kLink);
    std::string kludges = "\x01MSGID: 2:5020/1 " + id + "\r";
    if (!replyTo.empty()) kludges += "\x01REPLY: 2:5020/1 " + replyTo + "\r";
    // The sample's own MSGID line gives way to the thread's.
    const size_t msgid = m.text.find("\x01MSGID:");
    // The length runs from the 0x01 through the CR, so exactly one line is exchanged. The sample
    // must have a MSGID line: without one, replace throws std::out_of_range.
    m.text.replace(msgid, m.text.find('\r', msgid) + 1 - msgid, kludges);
    return m;
}

class TossReplyChainsTest : public ::testing::Test {
protected:
    TossSystem s;
    std::string base;

    // The configuration is not written here, because each test first changes mbOptions and the
    // program sees just what is on disk.
    void SetUp() override {
        s.addNode(kLink, "SECRET");
        base = s.path("msgbase/jamecho");
        s.addArea({.tag = "JAM.ECHO", .jam = base, .exports = {exportTo(kLink)}});
    }
    void tossPacket(const std::string& name, const std::vector<PackedMessageSample>& messages) {
        s.dropPacket("inbound/", name, type2PlusHeader(kLink, kUs, "SECRET"), messages);
        const ProgramResult result = s.toss();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
};

TEST_F(TossReplyChainsTest, AThreadTossedInOneRunIsLinked) {
    s.config().mbOptions |= kMbUpdateReplyChains;
    s.write();
    tossPacket("00000001.pkt",
               {threadMessage("0000000a", "", "the question"), threadMessage("0000000b", "0000000a", "first answer"),
                threadMessage("0000000c", "0000000a", "second answer")});
    ASSERT_EQ(s.jam(base).size(), 3u);
    // Message 1 has its first reply in 2; message 2 answers 1 and passes on to the next answer, 3;
    // message 3 answers 1 and ends the row.
    EXPECT_EQ(linksOf(base), (std::vector<Links>{{0, 2, 0}, {1, 0, 3}, {1, 0, 0}}));
    const std::string log = bytesOf(s.path("tolvo.log"));
    EXPECT_TRUE(has(log, "Updating reply chains: Start")) << log;
    EXPECT_TRUE(has(log, "Updating reply chains: End")) << log;
}

TEST_F(TossReplyChainsTest, ARunLinksRepliesToMessagesOfAnEarlierRun) {
    s.config().mbOptions |= kMbUpdateReplyChains;
    s.write();
    tossPacket("00000001.pkt", {threadMessage("0000000a", "", "the question")});
    EXPECT_EQ(linksOf(base), (std::vector<Links>{{0, 0, 0}}));
    tossPacket("00000002.pkt", {threadMessage("0000000b", "0000000a", "first answer"),
                                threadMessage("0000000d", "0000000b", "answer to the answer"),
                                threadMessage("0000000c", "0000000a", "second answer")});
    // The packet's order makes b, d and c messages 2, 3 and 4. Message 1, stored by the earlier
    // run, now points to 2. Message 2 answers 1, has its own reply in 3 and its next sibling in 4.
    EXPECT_EQ(linksOf(base), (std::vector<Links>{{0, 2, 0}, {1, 3, 4}, {2, 0, 0}, {1, 0, 0}}));
}

TEST_F(TossReplyChainsTest, WithoutTheSettingNoLinksAreWritten) {
    // The bit is cleared outright, so the test does not depend on the default configuration.
    s.config().mbOptions &= static_cast<uint16_t>(~kMbUpdateReplyChains);
    s.write();
    tossPacket("00000001.pkt",
               {threadMessage("0000000a", "", "the question"), threadMessage("0000000b", "0000000a", "first answer")});
    // Two all-zero entries also show that both messages were stored, the second with its REPLY
    // line unused.
    EXPECT_EQ(linksOf(base), (std::vector<Links>{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(has(bytesOf(s.path("tolvo.log")), "Updating reply chains"));
}

}  // namespace
