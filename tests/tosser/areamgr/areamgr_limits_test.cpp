// What a downlink's requests cannot do to the hub: take tolvo.ar past the areas the tosser loads, give two new
// areas one JAM base, turn the placeholder of unknown tags or a tag with control bytes into an area, have an uplink
// request its own areas from itself, guess the AreaMgr password, or set what the node's settings cannot hold.
#include <cstdio>
#include <set>

#include "common/text/string_printf.h"

#include "tosser/areamgr/areamgr_fixture.h"

namespace {

// Pads with dots to column 43: "- NEW009 " has 9 characters, so 34 dots follow. The tag may have
// at most 40 characters, since 43 - line.size() is unsigned and would wrap around for a longer
// one.
std::string resultLine(const std::string& tag, const std::string& result) {
    std::string line = "- " + tag + " ";
    line.append(43 - line.size(), '.');
    return line + result + "\r";
}

// The end is exclusive: from 0 to 15 gives +NEW000 up to +NEW014.
std::string numberedTags(const std::string& prefix, int from, int to) {
    std::string lines;
    for (int i = from; i < to; ++i) lines += stringPrintf("+%s%03d\r", prefix.c_str(), i);
    return lines;
}

// The downlink forwards its requests to an uplink that takes any tag; new areas get JAM bases.
class AreaMgrLimitsTest : public AreaMgrTest {
protected:
    void SetUp() override {
        AreaMgrTest::SetUp();
        // nodes[0] is the downlink kLinkA, the first node the base SetUp() adds.
        s.nodes[0].options |= kNodeForwardRequests;
        NodeRecord& uplink = s.addNode(kLinkC, "UPPKT");
        uplink.areaMgrPwd.set("UPMGR");
        uplink.groupMask = kGroupA;
        uplink.options |= kNodeForwardRequests;
        setTextUplink(s.config().uplinks[0], kLinkC, "");
        // Has to come after setTextUplink(), which assigns uplinkOptions as a whole and would drop
        // this flag. The uplink has no areas file name, so it is this flag that lets it be asked
        // for any tag.
        s.config().uplinks[0].uplinkOptions |= kUplinkUnconditional;
    }

    // The netmails to the uplink's area manager, all in one text.
    std::string uplinkRequests() const {
        // The destination is checked as well as the name, because the downlink's own requests to
        // the hub lie in the same directory and are also addressed to "AreaFix".
        std::string text;
        for (const StoredMessage& m : s.msgFiles("netmail/"))
            if (m.to == "AreaFix" && m.destination.node == kLinkC.node) text += m.text;
        return text;
    }
};

TEST_F(AreaMgrLimitsTest, NewAreasStayWithinWhatTheTosserLoads) {
    struct Case {
        const char* what;
        int fillerAreas;                    // beside the fixture's six
        FtnAddress origin;                  // the requester; its AreaMgr password is used
        std::vector<std::string> requests;  // one netmail each, answered in one run
        std::vector<std::string> created;
        std::vector<std::string> notCreated;
        std::vector<std::string> replyParts;
        std::vector<std::string> logParts;
    };
    // A run keeps 128 unknown tags. Of the 130 requested, UNK000 to UNK127 are created, while
    // UNK128 and UNK129 appear in the reply only as the placeholder.
    std::vector<std::string> newTen, unknownKept;
    for (int i = 0; i < 10; ++i) newTen.push_back(stringPrintf("NEW%03d", i));
    for (int i = 0; i < 128; ++i) unknownKept.push_back(stringPrintf("UNK%03d", i));
    // The first case starts at 6 + 7984 = 7990 areas, so ten of the fifteen requested tags fit
    // below 8000 and five are refused. In the second, Q&A, QA and Q/A must end up with three
    // different JAM bases, although the last one arrives in a separate netmail. In the fourth,
    // four of the five lines hold a byte that is not allowed in a tag, and only OK.TAG gets
    // through.
    const Case cases[] = {
        {"at 7,990 areas",
         7984,
         kLinkA,
         {numberedTags("NEW", 0, 15)},
         newTen,
         {"NEW010", "NEW014"},
         {resultLine("NEW009", " requested"), resultLine("NEW010", " not created (area limit)"),
          "\rNo more areas can be created here (at most 8000): 5 not created.\r"},
         {"AreaMgr: tolvo.ar holds 8000 areas, the most it may: 5 requested areas not created"}},
        {"tags that give one base name, in one request and in the next",
         0,
         kLinkA,
         {"+Q&A\r+QA\r", "+Q/A\r"},
         {"Q&A", "QA", "Q/A"},
         {},
         {resultLine("Q/A", " requested")},
         {}},
        {"more unknown tags than the run keeps",
         0,
         kLinkA,
         {numberedTags("UNK", 0, 130)},
         unknownKept,
         {"[unknown area]", "UNK128", "UNK129"},
         {resultLine("[unknown area]", " not available from uplink"),
          "\rMore than 128 unknown areas in this run: those listed as [unknown area] were not requested.\r"},
         {"more than 128 unknown area tags in this run"}},
        {"tags with control bytes",
         0,
         kLinkA,
         {"+BAD\x1b[2J\r+OK.TAG\r+DEL\x7fX\r+HIGH\xe4\r+\x01KLUDGE\r"},
         {"OK.TAG"},
         {"BAD", "DEL"},
         {"\r4 area lines with an invalid tag ignored (1-50 characters, no blanks or control characters).\r"},
         {"AreaMgr: invalid area tag ignored: \"BAD?[2J\"", "AreaMgr: invalid area tag ignored: \"DEL?X\""}},
        {"the uplink asking for an area",
         0,
         kLinkC,
         {"+FAR.ECHO\r"},
         {},
         {"FAR.ECHO"},
         {resultLine("FAR.ECHO", " not available from uplink")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a system of its own, so the fixture is instantiated by hand. The empty
        // TestBody() makes the class concrete, and the using declarations open the protected
        // members to this test.
        struct Fresh : AreaMgrLimitsTest {
            void TestBody() override {}
            using AreaMgrLimitsTest::SetUp;
            using AreaMgrLimitsTest::uplinkRequests;
            using AreaMgrTest::mgr;
            using AreaMgrTest::replies;
            using AreaMgrTest::request;
            using AreaMgrTest::s;
        } fresh;
        // gtest does not run this object, so SetUp() has to be called explicitly.
        fresh.SetUp();
        TossSystem& t = fresh.s;
        for (int i = 0; i < c.fillerAreas; ++i)
            t.addArea({.tag = stringPrintf("FILL%04d", i), .options = kMgrArea, .groupMask = kGroupA});
        t.write();
        // With JAM as the default board type new areas get a base name, which the uniqueness check
        // below depends on.
        writeAreaDefaults(t.system, kDefaultBoardJam, t.path("msgbase/"));
        // The password travels as the subject of the request and must belong to the requesting
        // node.
        const std::string password = c.origin == kLinkC ? "UPMGR" : "MGRPW";
        for (size_t i = 0; i < c.requests.size(); ++i)
            fresh.request(password, c.requests[i], c.origin, "AreaFix", static_cast<unsigned>(i + 1));
        const ProgramResult run = fresh.mgr();
        ASSERT_EQ(run.exitCode, 0) << run.output;

        const std::vector<AreaRecord> stored = storedAreaRecords(t.system);
        EXPECT_LE(stored.size(), 8000u);
        // An exact count also catches an area nobody listed, such as one created under a
        // cleaned-up form of a refused tag.
        EXPECT_EQ(stored.size(), 6u + static_cast<size_t>(c.fillerAreas) + c.created.size());
        std::set<std::string> tags, bases;
        for (const AreaRecord& a : stored) {
            tags.insert(std::string(a.areaName.view()));
            // Areas without a JAM base are skipped, as any number of them may share the empty
            // name.
            if (!a.jamBase.empty()) {
                EXPECT_TRUE(bases.insert(std::string(a.jamBase.view())).second) << a.jamBase.view();
            }
        }
        const std::string toUplink = fresh.uplinkRequests();
        for (const std::string& tag : c.created) {
            EXPECT_EQ(tags.count(tag), 1u) << tag;
            // The \r on both sides makes the tag match as a complete line and not as part of a
            // longer one.
            EXPECT_TRUE(has(toUplink, "\r+" + tag + "\r")) << tag;
        }
        for (const std::string& tag : c.notCreated) {
            EXPECT_EQ(tags.count(tag), 0u) << tag;
            EXPECT_FALSE(has(toUplink, "+" + tag + "\r")) << tag;
        }
        std::string replyText;
        for (const StoredMessage& m : fresh.replies()) replyText += m.text;
        for (const std::string& part : c.replyParts) EXPECT_TRUE(has(replyText, part)) << part << "\n" << replyText;
        const std::string log = readFile(t.path("tolvo.log"));
        for (const std::string& part : c.logParts) EXPECT_TRUE(has(log, part)) << part;
        // The escape byte of "BAD\x1b[2J" must not reach the log in raw form; the expected line
        // shows a question mark in its place.
        EXPECT_FALSE(has(log, "\x1b"));

        // The next run loads what the requests left.
        const ProgramResult next = t.toss();
        EXPECT_EQ(next.exitCode, 0) << next.output;
    }
}

TEST_F(AreaMgrTest, SettingsOutsideWhatTheNodeRecordHoldsAreIgnored) {
    struct Case {
        const char* line;
        const char* packetPwd;
        uint16_t autoBclDays;
        const char* reply;
    };
    // 65537 would become 1 if it were cut to the 16-bit field, so it must be refused before it is
    // stored. 999 is the last value accepted and 1000 the first one refused.
    const Case cases[] = {
        {"%PKTPWD\r", "PKTPW", 0, "\rPacket pwd  : new password ignored"},
        {"%PKTPWD !!!\r", "PKTPW", 0, "\rPacket pwd  : new password ignored"},
        {"%AUTOBCL 65537\r", "PKTPW", 0, "\rAuto BCL    : new setting ignored (at most 999 days)"},
        {"%AUTOBCL 1000\r", "PKTPW", 0, "\rAuto BCL    : new setting ignored (at most 999 days)"},
        {"%AUTOBCL 999\r", "PKTPW", 999, "\rAuto BCL    : 999 days"},
        {"%AUTOBCL 0\r", "PKTPW", 0, "\rAuto BCL    : OFF"},
    };
    s.config().mgrOptions |= kMgrAllowAutoBcl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // All cases share one system. Replies left from the previous case would break the check
        // for a single status report, and its area and node files would carry changed settings
        // over.
        for (const std::string& name : s.filesIn("netmail/")) std::remove(s.path("netmail/" + name).c_str());
        for (const char* file : {"tolvo.ar", "tolvo.nod"}) std::remove(s.path(file).c_str());
        s.write();
        request("MGRPW", c.line);
        ASSERT_EQ(mgr().exitCode, 0);
        const std::vector<NodeRecord> nodes = storedNodes(s.system);
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes[0].packetPwd.view(), c.packetPwd);
        EXPECT_EQ(uint16_t{nodes[0].autoBclDays}, c.autoBclDays);
        const auto status = replies("status report");
        ASSERT_EQ(status.size(), 1u);
        EXPECT_TRUE(has(status[0].text, c.reply)) << status[0].text;
    }
}

// A packet of guesses: a few are answered, and after them nothing from that sender is processed in the run, not
// even the right password; many senders together get a bounded number of answers. (One pass answers at most 256
// requests, so the packet stays below that.)
TEST_F(AreaMgrTest, GuessedPasswordsGetAFewAnswersAndNoMoreTries) {
    s.write();
    std::vector<PackedMessageSample> requests;
    // 199 wrong passwords, then the right one as the last message from the same sender.
    for (int i = 0; i < 200; ++i) {
        PackedMessageSample req = netMessage(kLinkA, kUs, "AreaMgr", "+ECHO1\r");
        req.subject = i == 199 ? "MGRPW" : stringPrintf("GUESS%d", i);
        requests.push_back(std::move(req));
    }
    // Thirty more senders with one request each bring the packet to 230 requests.
    for (uint16_t node = 100; node < 130; ++node) {
        PackedMessageSample req = netMessage(FtnAddress{2, 5020, node, 0}, kUs, "AreaMgr", "+ECHO1\r");
        req.subject = "MGRPW";
        requests.push_back(std::move(req));
    }
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs, "PKTPW"), requests);
    const ProgramResult run = s.toss();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_FALSE(connected("ECHO1", kLinkA));
    EXPECT_TRUE(replies("status report").empty());
    size_t toA = 0, toOthers = 0;
    for (const StoredMessage& m : replies("AreaMgr error report"))
        (m.destination.node == kLinkA.node ? toA : toOthers)++;
    // Three answers go to kLinkA, and its other 197 requests are dropped unprocessed. The run
    // gives 16 answers in all, which leaves 13 for the thirty other senders.
    EXPECT_EQ(toA, 3u);
    EXPECT_EQ(toA + toOthers, 16u);
    const std::string log = readFile(s.path("tolvo.log"));
    EXPECT_EQ(countOf(log, "AreaMgr: request from 2:5020/1 not processed, too many refused requests"), 197u);
    // The text is also the beginning of 2:5020/100 to 2:5020/129, so this counts the 17 other
    // senders (30 - 13) that got no answer.
    EXPECT_EQ(countOf(log, "AreaMgr: no reply to 2:5020/1"), 17u);
    for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.to, "AreaMgr");  // all handled
}

}  // namespace
