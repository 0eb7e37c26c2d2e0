// PING and TRACE answers, and an AreaMgr request that arrives in a packet, during "TolvoW64 Toss".
#include "tosser/areamgr/areamgr_fixture.h"

namespace {

// The PING addressed to kUs gets a pong and is then removed, while the one addressed to kLinkB
// gets a trace answer and still travels on. Both arrive in one packet, so a single toss has to
// take both paths.
TEST_F(AreaMgrTest, PingForUsIsAnsweredAndTraceInTransitForwarded) {
    s.config().pingOptions = kPingBitNoKeepPingRequests;
    s.write();
    PackedMessageSample ping = netMessage(kLinkA, kUs, "Ping", "\x01MSGID: 2:5020/1 aa\rhello\r");
    ping.subject = "test";
    PackedMessageSample trace = netMessage(kLinkA, kLinkB, "PING", "where does it go\r");
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs, "PKTPW"), {ping, trace});
    const ProgramResult run = s.toss();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::vector<StoredMessage> responses, forwarded;
    for (StoredMessage& m : s.msgFiles("netmail/")) {
        if (m.from == "Tolvo PING bot") responses.push_back(m);
        if (m.to == "PING") forwarded.push_back(m);
    }
    ASSERT_EQ(responses.size(), 2u) << run.output;
    const StoredMessage* pong = nullptr;
    const StoredMessage* traced = nullptr;
    // The conditional chooses which pointer to set. Two responses of the same kind would leave the
    // other pointer null, which the next assertion catches before either is dereferenced.
    for (const StoredMessage& r : responses) (has(r.text, "This is a PING response") ? pong : traced) = &r;
    ASSERT_TRUE(pong && traced);
    EXPECT_EQ(pong->subject, "Pong: test");
    EXPECT_TRUE(has(pong->text, "\x01REPLY: 2:5020/1 aa\r"));
    // The pong quotes the request with its leading \x01 turned into @, so the quoted MSGID is
    // plain text and not a control line of the answer.
    EXPECT_TRUE(has(pong->text, "@MSGID: 2:5020/1 aa\rhello\r"));
    EXPECT_TRUE(has(traced->text, "This is a TRACE response from 2:5020/999.\r"));
    ASSERT_EQ(forwarded.size(), 1u);  // the PING request is deleted, the one in transit goes on
    EXPECT_EQ(forwarded[0].destination.node, kLinkB.node);
}

// The subject carries the password and the body a single command; the link must exist after Toss
// alone, with no separate Mgr run.
TEST_F(AreaMgrTest, RequestInAPacketIsAnsweredByTheToss) {
    s.write();
    PackedMessageSample req = netMessage(kLinkA, kUs, "AreaMgr", "+ECHO1\r");
    req.subject = "MGRPW";
    s.dropPacket("inbound/", "00000002.pkt", type2PlusHeader(kLinkA, kUs, "PKTPW"), {req});
    const ProgramResult run = s.toss();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(connected("ECHO1", kLinkA)) << run.output;
    ASSERT_EQ(replies("status report").size(), 1u);
}

}  // namespace
