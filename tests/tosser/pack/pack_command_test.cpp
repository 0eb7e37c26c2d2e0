// TolvoW64 Pack on a real system directory: routes, packets, flow files and what is left of the messages.
#include <gtest/gtest.h>

#include "tosser/pack/pack_system.h"

namespace {

const FtnAddress kDirect{2, 5020, 1, 0};
const FtnAddress kHub{2, 5020, 2, 0};
const FtnAddress kBehindHub{2, 5020, 7, 0};
const FtnAddress kOtherNetHost{2, 5030, 0, 0};
const FtnAddress kOtherNetNode{2, 5030, 44, 0};
const FtnAddress kPackNode{2, 5020, 3, 0};

// SetUp registers the nodes in memory. Each test must still set its rules and call s.write()
// before s.pack(), since Pack runs as a program of its own on the written files.
class PackCommandTest : public ::testing::Test {
protected:
    PackSystem s;
    void SetUp() override {
        s.addNode(kDirect);
        s.addNode(kHub);
        s.addNode(kOtherNetHost);
        // Added with |= so that the node keeps the options addNode gave it.
        s.addNode(kPackNode).options |= kNodePackNetmail;
    }

    // Selects by the system the packet is addressed to, not by the final addressee: mail for
    // 2:5020/7 routed through the hub is found under kHub.
    std::vector<StoredMessage> packetsFor(const FtnAddress& to) const {
        std::vector<StoredMessage> out;
        for (const StoredMessage& m : s.outboundPackets())
            if (m.destination == to) out.push_back(m);
        return out;
    }
};

TEST_F(PackCommandTest, RoutesDirectViaNodeViaHostAndNodeTable) {
    // EXCEPT keeps 2:5020/1 out of the hub route, so it goes direct. VIA HOST sends mail for
    // 2:5030/44 to node 0 of its net, 2:5030/0.
    s.writeRules({"2:5020/1", "2:5020/* EXCEPT 2:5020/1 VIA 2:5020/2", "2:5030/* VIA HOST"});
    s.write();
    s.writeNetmail(1, {kUs, kDirect});
    s.writeNetmail(2, {kUs, kBehindHub});
    s.writeNetmail(3, {kUs, kOtherNetNode});
    s.writeNetmail(4, {kUs, {2, 5020, 3, 4}});  // a point of the "Pack netmail" node: the node-table rule first
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Message #2 : 2:5020/999 -> 2:5020/7 via 2:5020/2")) << r.output;

    const auto direct = packetsFor(kDirect);
    ASSERT_EQ(direct.size(), 1u) << r.output;
    const auto hub = packetsFor(kHub);
    ASSERT_EQ(hub.size(), 1u);
    // The routed message still names its final destination, 2:5020/7, though the packet goes to
    // 2:5020/2.
    EXPECT_TRUE(has(hub[0].text, "\x01INTL 2:5020/7 2:5020/999\r"));
    EXPECT_TRUE(has(hub[0].text, "\x01Via 2:5020/999 @"));
    ASSERT_EQ(packetsFor(kOtherNetHost).size(), 1u);
    EXPECT_TRUE(has(packetsFor(kOtherNetHost)[0].text, "INTL 2:5030/44 2:5020/999"));
    ASSERT_EQ(packetsFor(kPackNode).size(), 1u);
    EXPECT_TRUE(has(packetsFor(kPackNode)[0].text, "\x01TOPT 4\r"));

    // Sent messages are marked and moved to "Sent netmail"; the flow file announces each packet.
    EXPECT_TRUE(s.msgFiles("netmail/").empty());
    const auto sent = s.msgFiles("sent/");
    ASSERT_EQ(sent.size(), 4u);
    for (const StoredMessage& m : sent) EXPECT_TRUE(m.attribute & kAttrSent);
    // The name is net and node in hex: 5020 is 139c and node 1 is 0001. A line starting with '^'
    // asks the mailer to delete the file once sent.
    EXPECT_TRUE(has(readFile(s.path("outbound/139c0001.flo")), "^"));

    // Nothing is packed twice.
    ASSERT_EQ(s.pack().exitCode, 0);
    EXPECT_EQ(s.outboundPackets().size(), 4u);
}

TEST_F(PackCommandTest, KillSentIsDeletedAndExcludedMessagesWait) {
    s.writeRules({"*"});
    s.write();
    s.writeNetmail(1, {kUs, kDirect, kAttrLocal | kAttrKillSent});
    s.writeNetmail(2, {kUs, kDirect, kAttrLocal | kAttrCrash});
    // The literal is split because F is a hex digit and would otherwise be read as part of the \x
    // escape.
    s.writeNetmail(3, {kUs, kDirect, kAttrLocal,
                       "\x01"
                       "FLAGS DIR\rHi\r"});
    s.writeNetmail(4, {kUs, kDirect, kAttrLocal | kAttrFileAttached});
    s.writeNetmail(5, {kDirect, kUs, kAttrLocal});  // to us
    ASSERT_EQ(s.pack().exitCode, 0);
    // Message 1 alone is packed. As it is marked kill-sent, it is deleted instead of moved, so
    // sent/ stays empty and messages 2 to 5 remain.
    EXPECT_EQ(packetsFor(kDirect).size(), 1u);
    EXPECT_TRUE(s.msgFiles("sent/").empty());
    EXPECT_EQ(s.msgFiles("netmail/").size(), 4u);
}

TEST_F(PackCommandTest, CommandLineRuleIgnoresThePackManager) {
    s.writeRules({"* VIA 2:5020/2"});
    s.write();
    s.writeNetmail(1, {kUs, kDirect, kAttrLocal | kAttrCrash});
    s.writeNetmail(2, {kUs, kBehindHub});
    // The stored rule would route both messages to the hub. The node on the command line replaces
    // it: message 1 goes direct, crash flag and all, and message 2 for 2:5020/7 matches nothing
    // and waits.
    const ProgramResult r = s.pack({"2:5020/1", "/C"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(packetsFor(kDirect).size(), 1u);
    EXPECT_TRUE(packetsFor(kHub).empty());
    EXPECT_EQ(s.msgFiles("netmail/").size(), 1u);
}

TEST_F(PackCommandTest, BadRulesEndTheRunAndChangeNothing) {
    struct Case {
        std::string rule, message;
    };
    // An address without a zone, a character after the asterisk, and a letter in the VIA address.
    for (const Case& c : {Case{"280/1", "Bad entry in Pack Manager: 280/1"},
                          Case{"2:5020/*1", "Asterisk only allowed as last character of node number"},
                          Case{"* VIA 2:5020/x", "Bad VIA node in line: \"* VIA 2:5020/x\""}}) {
        s.writeRules({c.rule});
        s.write();
        ::unlink(s.path("netmail/1.msg").c_str());
        // Rewritten for each case, as all of them share one system directory; with a good rule
        // this message would be packed, so its staying put is down to the bad rule.
        s.writeNetmail(1, {kUs, kDirect});
        const ProgramResult r = s.pack();
        EXPECT_EQ(r.exitCode, 4) << c.rule;
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        EXPECT_TRUE(s.outboundPackets().empty());
        EXPECT_EQ(s.msgFiles("netmail/").size(), 1u);
    }
}

}  // namespace
