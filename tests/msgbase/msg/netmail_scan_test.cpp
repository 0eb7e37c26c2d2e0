/*
 * Places raw messages in the netmail directory, runs scanNetmailDirectory over them and checks
 * which files are left and which were handed on. What the pass does with a message depends on its
 * attributes, receiver, text and the configured options. Requests for the area manager and for
 * ping go through NetmailScanHooks, which is replaced by a recorder here. The state, the options
 * and the recorded calls last through a test, so a second scan sees what the first one left,
 * including messages it marked as received. The last test covers the reading of FLAGS lines by
 * itself.
 */
#include "netmail_test_base.h"

#include "config/config_options.h"
#include "msgbase/msg/msg_flags.h"
#include "msgbase/msg/netmail_scan.h"

namespace {

// Records what the pass hands over, and answers every request as handled.
struct RecordingHooks : NetmailScanHooks {
    bool isAreaMgrName(std::string_view to) override { return to == "AreaMgr"; }
    bool isPingName(std::string_view to) override { return to == "PING"; }
    int processAreaMgr(NetmailDirectory&, const MsgEntry& e) override {
        areaMgr.push_back(e.number);
        return 0;
    }
    int processPing(NetmailDirectory&, const MsgEntry& e, int aka) override {
        ping.push_back(e.number);
        pingAka = aka;
        return 0;
    }
    void addWaitingBundle(const FtnAddress& node, int64_t bytes) override {
        waitingNode = node;
        // Sizes add up over all bundles, while the node is that of the latest call.
        waitingBytes += bytes;
    }
    void purgeOutbound(NetmailDirectory&) override { purged = true; }

    std::vector<unsigned> areaMgr, ping;
    // An aka of 0 is a valid index, so -1 stands for no ping handed over.
    int pingAka = -1;
    FtnAddress waitingNode;
    int64_t waitingBytes = 0;
    bool purged = false;
};

class NetmailScanTest : public NetmailTest {
protected:
    // The sender and subject come last so that most calls can leave them out. Addresses cannot be
    // given, and tests that need others write the file with rawMsg themselves.
    void put(unsigned number, const std::string& to, uint16_t attribute, const std::string& text,
             const std::string& from = "Ann", const std::string& subject = "S") {
        dir.write("netmail/" + std::to_string(number) + ".msg",
                  rawMsg(from, to, subject, "01 Jan 24  00:00:00", attribute, text));
    }
    // Returns the file names left after the pass, which is where kills and moves become visible.
    std::vector<std::string> scan(NetmailRequests requests = NetmailRequests::answer) {
        scanNetmailDirectory(netmail, requests, hooks);
        return names("netmail");
    }
    RecordingHooks hooks;
};

TEST(MsgText, EmptyMeansOnlyKludgesAndBlankLines) {
    EXPECT_TRUE(msgTextIsEmpty(""));
    EXPECT_TRUE(msgTextIsEmpty("\x01MSGID: 2:5020/1 1\r\r\n\x01PID: x\r"));
    EXPECT_FALSE(msgTextIsEmpty("\x01MSGID: 2:5020/1 1\r.\r"));
    // Blank lines count as empty, but a single space is already text.
    EXPECT_FALSE(msgTextIsEmpty(" "));
}

TEST_F(NetmailScanTest, EmptyNetmailIsKilledOnlyWhenAskedAndNotLocal) {
    put(1, "Bob", 0, "\x01MSGID: 2:5020/1 1\r\r");
    put(2, "Bob", 0, "\x01MSGID: 2:5020/1 1\rx\r");
    put(3, "Bob", kAttrLocal, "");
    put(4, "Bob", 0, std::string(255, '\r'));  // too long to look at: kept
    EXPECT_EQ(scan(), (std::vector<std::string>{"1.msg", "2.msg", "3.msg", "4.msg"}));
    // The first scan kept all four. With the option set only message 1 goes, since 2 has text, 3
    // is local and 4 is too long.
    run.config.mailOptions |= kMailKillEmptyNetmail;
    EXPECT_EQ(scan(), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
    EXPECT_EQ(run.state.counters.netmailDirChanged, 1);
    EXPECT_TRUE(hooks.purged);
}

TEST_F(NetmailScanTest, SentAndReceivedMailMoves) {
    useSentAndReceived();
    put(1, "Bob", kAttrSent, "x");
    put(2, "Bob", kAttrReceived, "x");
    put(3, "Bob", 0, "x");
    EXPECT_EQ(scan(), (std::vector<std::string>{"3.msg"}));
    EXPECT_EQ(names("sent"), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(names("rcvd"), (std::vector<std::string>{"1.msg"}));
}

TEST_F(NetmailScanTest, RequestsStayUntouchedWithoutHandlersOrWithSkip) {
    put(1, "AreaMgr", 0, "+ECHO\r");
    put(2, "PING", 0, "x\r");
    const std::string before = dir.read("netmail/1.msg");
    NetmailScanHooks none;
    // The plain hooks take no request, so the pass must leave both messages unread even though
    // answering is allowed. The second pass has handlers but is told to skip.
    scanNetmailDirectory(netmail, NetmailRequests::answer, none);
    EXPECT_EQ(scan(NetmailRequests::skip), (std::vector<std::string>{"1.msg", "2.msg"}));
    EXPECT_TRUE(hooks.areaMgr.empty());
    EXPECT_TRUE(hooks.ping.empty());
    EXPECT_EQ(dir.read("netmail/1.msg"), before);
}

TEST_F(NetmailScanTest, HandledAreaMgrRequestIsDeletedUnlessKeptOrNoted) {
    put(1, "AreaMgr", 0, "+ECHO\r");
    put(2, "AreaMgr", 0, "+ECHO\r%note keep this\r");
    dir.write("netmail/3.msg", rawMsg("Ann", "AreaMgr", "S", "01 Jan 24  00:00:00", 0, "+ECHO\r", 5020, 1, 5020,
                                      1));  // not for us
    EXPECT_EQ(scan(), (std::vector<std::string>{"2.msg", "3.msg"}));
    EXPECT_EQ(hooks.areaMgr, (std::vector<unsigned>{1, 2}));
    // The %note line keeps message 2 after it has been handled. It is marked received, so that the
    // next pass does not answer it again.
    EXPECT_EQ(wordAt(dir.read("netmail/2.msg"), 186), kAttrReceived);
    EXPECT_EQ(wordAt(dir.read("netmail/3.msg"), 186), 0u);

    put(4, "AreaMgr", 0, "+ECHO\r");
    run.config.mgrOptions |= kMgrKeepRequests;
    // The recorder still holds 1 and 2 from the first pass and has to be emptied before the
    // second.
    hooks.areaMgr.clear();
    scan();
    EXPECT_EQ(hooks.areaMgr, (std::vector<unsigned>{4}));  // 2 is Received now
    EXPECT_EQ(wordAt(dir.read("netmail/4.msg"), 186), kAttrReceived);
}

TEST_F(NetmailScanTest, PingRequestsFollowTheirSettings) {
    // The message is addressed to the second aka, so index 1 has to reach the handler.
    run.config.akaList[1].address = {2, 5020, 998, 0};
    dir.write("netmail/1.msg", rawMsg("Ann", "PING", "S", "01 Jan 24  00:00:00", 0, "x\r", 5020, 1, 5020, 998));
    // The argument states the positive sense, the reverse of the bit's name: false here switches
    // ping answers off, and false for kPingBitNoKeepPingRequests has handled requests deleted.
    setPingSetting(run.config, kPingBitNoPing, false);
    EXPECT_EQ(scan().size(), 1u);
    EXPECT_TRUE(hooks.ping.empty());

    setPingSetting(run.config, kPingBitNoPing, true);
    setPingSetting(run.config, kPingBitNoKeepPingRequests, true);
    EXPECT_EQ(scan().size(), 1u);
    EXPECT_EQ(hooks.ping, (std::vector<unsigned>{1}));
    EXPECT_EQ(hooks.pingAka, 1);
    EXPECT_EQ(wordAt(dir.read("netmail/1.msg"), 186), kAttrReceived);

    put(2, "PING", 0, "x\r");
    setPingSetting(run.config, kPingBitNoKeepPingRequests, false);
    // Message 2 is answered and deleted. Message 1 stays because it was marked received in the
    // pass before.
    EXPECT_EQ(scan(), (std::vector<std::string>{"1.msg"}));
}

TEST_F(NetmailScanTest, ArcmailAttachesAreKilledOrCountedForTheirNode) {
    const std::string bundle = dir.file("inbound") + "/0000ffff.mo0";
    dir.write("inbound/0000ffff.mo0", std::string(1234, 'z'));
    put(1, "SysOp", kAttrFileAttached, "", "ARCmail", dir.file("inbound") + "/gone.mo0");
    put(2, "SysOp", kAttrFileAttached, "\x01INTL 2:5030/7 2:5020/1\r\x01TOPT 3\r", "ARCmail", bundle);
    // Replaces message 2 with one whose header names 5030/7. INTL then adds zone 2 and TOPT point
    // 3, which makes 2:5030/7.3 the node that the 1234 bytes are counted for.
    dir.write("netmail/2.msg", rawMsg("ARCmail", "SysOp", bundle, "01 Jan 24  00:00:00", kAttrFileAttached,
                                      "\x01INTL 2:5030/7 2:5020/1\r\x01TOPT 3\r", 5020, 1, 5030, 7));
    run.config.mailOptions |= kMailKillBadArcmail;
    // Message 1 attaches a file that does not exist and is killed under the option. Message 2
    // still has its bundle and stays.
    EXPECT_EQ(scan(), (std::vector<std::string>{"2.msg"}));
    EXPECT_EQ(hooks.waitingNode, (FtnAddress{2, 5030, 7, 3}));
    EXPECT_EQ(hooks.waitingBytes, 1234);
}

TEST_F(NetmailScanTest, NumbersAbove65535AreLeftAlone) {
    run.config.mailOptions |= kMailKillEmptyNetmail;
    // 65537 cut to 16 bits would be 1, the number of the other message. Its text is empty, so it
    // would be killed if the pass took it for a valid one.
    dir.write("netmail/65537.msg", rawMsg("Ann", "Bob", "S", "01 Jan 24  00:00:00", 0, ""));
    put(1, "Bob", 0, "text\r");
    EXPECT_EQ(scan(), (std::vector<std::string>{"1.msg", "65537.msg"}));
}

}  // namespace

namespace {

TEST(MsgFlags, WordsOfFlagsLinesEndedByCr) {
    // FLAGS is a separate literal because its F would otherwise extend the hex escape before it.
    // Here two words of one line combine into one result.
    EXPECT_EQ(flagsKludgeBits("\x01"
                              "FLAGS DIR LOK\rtext\r"),
              kFlagsDir | kFlagsLok);
    // A line start is also recognised after LF, and the bits of several FLAGS lines are added
    // together. KFS contributes nothing to this result.
    EXPECT_EQ(flagsKludgeBits("text\n\x01"
                              "FLAGS IMM\r\x01"
                              "FLAGS FRQ KFS\r"),
              kFlagsImm | kFlagsFrq);
    EXPECT_EQ(flagsKludgeBits("\x01"
                              "FLAGS DIR"),
              0);  // no CR behind it
    EXPECT_EQ(flagsKludgeBits("x\x01"
                              "FLAGS DIR\r"),
              0);  // not at a line start
    EXPECT_EQ(flagsKludgeBits("\x01"
                              "flags DIR\r"),
              0);  // exact case
    // XLOK ends in LOK and DIRECT begins with DIR, so a plain substring search would find both
    // flags.
    EXPECT_EQ(flagsKludgeBits("\x01"
                              "FLAGS XLOK DIRECT\r"),
              0);  // whole words only
}

}  // namespace
