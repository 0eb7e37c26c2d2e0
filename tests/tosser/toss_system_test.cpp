// The real "TolvoW64 Toss" on temporary system directories: what ends up in the bases, the netmail directory,
// the outbound directory and the inbound directory.
#include <gtest/gtest.h>

#include "toss_system.h"

namespace {

const FtnAddress kUs{2, 5020, 999, 0};
const FtnAddress kLinkA{2, 5020, 1, 0};
const FtnAddress kLinkB{2, 5020, 2, 0};
const FtnAddress kLinkC{2, 5020, 3, 0};

ExportEntry exportTo(FtnAddress a, uint16_t flags = 0) { return ExportEntry{a, flags}; }

class TossRunTest : public ::testing::Test {
protected:
    TossSystem s;

    void SetUp() override {
        s.addNode(kLinkA, "SECRET");
        s.addNode(kLinkB);
        s.addNode(kLinkC);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = {exportTo(kLinkA)}});
        s.addArea({.tag = "PASS.ECHO", .exports = {exportTo(kLinkA), exportTo(kLinkC)}});
    }

    PacketHeader fromA() const { return type2PlusHeader(kLinkA, kUs, "SECRET"); }
};

TEST_F(TossRunTest, EchomailNetmailAndUnknownAreaEachWhereTheyBelong) {
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("HUDSON.ECHO", "first", kLinkA), echoMessage("JAM.ECHO", "second", kLinkA),
                  echoMessage("PASS.ECHO", "third", kLinkA), echoMessage("NO.SUCH.AREA", "fourth", kLinkA),
                  netMessage(kLinkA, kUs, "Test Sysop", "for the sysop")});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(s.exists("inbound/00000001.pkt")) << "a committed packet is deleted without a backup directory";

    const auto hudson = s.hudson(10);
    ASSERT_EQ(hudson.size(), 1u) << r.output;
    EXPECT_TRUE(has(hudson[0].text, "first"));

    const auto jam = s.jam(s.path("msgbase/jamecho"));
    ASSERT_EQ(jam.size(), 1u);
    EXPECT_TRUE(has(jam[0].text, "second"));
    EXPECT_FALSE(has(jam[0].text, "AREA:")) << "a JAM message is stored without its AREA line";

    const auto bad = s.hudson(kTestBadBoard);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_TRUE(has(bad[0].text, "AREA:NO.SUCH.AREA\r\x01TOLVO SRC: 2:5020/1\r\x01TOLVO DEST: 2:5020/999\r"
                                 "\x01TOLVO BAD: Area not in configuration ("))
        << bad[0].text;

    const auto netmail = s.msgFiles("netmail/");
    ASSERT_EQ(netmail.size(), 1u);
    EXPECT_EQ(netmail[0].to, "Test Sysop");
    EXPECT_TRUE(has(netmail[0].text, "\x01Via 2:5020/999 @"));

    // HUDSON.ECHO goes on to B, PASS.ECHO to C; A sent them and gets nothing back.
    const auto out = s.packetMessages("outbound/");
    ASSERT_EQ(out.size(), 2u) << r.output;
    for (const StoredMessage& m : out) {
        ASSERT_TRUE(m.destination == kLinkB || m.destination == kLinkC) << formatAddress(m.destination);
        const std::string seenBy = m.destination == kLinkB ? "SEEN-BY: 5020/1 2 999\r" : "SEEN-BY: 5020/1 3 999\r";
        EXPECT_TRUE(has(m.text, seenBy)) << m.text;
        EXPECT_TRUE(has(m.text, "\x01PATH: 5020/1 999\r")) << m.text;
    }
    EXPECT_TRUE(has(r.output, "Unknown area: 'NO.SUCH.AREA'"));
}

}  // namespace
