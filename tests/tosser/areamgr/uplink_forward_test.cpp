// Requests for areas only an uplink offers: the uplink is found in its areas file, the area is made at once and the
// request goes to the uplink's area manager.
#include "platform/fault_hook.h"
#include "tosser/areamgr/areamgr_fixture.h"
#include "tosser/uplinks/uplink_search.h"

namespace {

// Node A may have its requests forwarded, and C is the uplink whose areas file lists NEW.ECHO and
// ALSO.NEW at line starts and INDENTED after two spaces. Tests call s.write() themselves, so they
// can still change what is set here before the program sees it.
class UplinkForwardTest : public AreaMgrTest {
protected:
    void SetUp() override {
        AreaMgrTest::SetUp();
        s.nodes[0].options |= kNodeForwardRequests;
        setTextUplink(s.config().uplinks[0], kLinkC, "uplink.na");
        s.dir.write("uplink.na", "NEW.ECHO    News from far away\r\nALSO.NEW\r\n  INDENTED Not at the line start\r\n");
    }
};

// Killed anywhere and run again: the area is made once and asked of the uplink once, with the one answer.
TEST_F(UplinkForwardTest, KilledAtEachOperationTheUplinkIsAskedOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    s.write();
    killAtEachOperation(
        300, [&] { request("MGRPW", "+NEW.ECHO\r"); },
        [&](int n) {
            // Requests to us are addressed to AreaFix as well, so the node number is what tells
            // our request to the uplink from theirs.
            int toUplink = 0;
            for (const StoredMessage& m : s.msgFiles("netmail/"))
                if (m.to == "AreaFix" && m.destination.node == kLinkC.node) ++toUplink;
            EXPECT_EQ(toUplink, 1) << "kill:" << n;
            EXPECT_EQ(replies("Area(s) requested from uplink").size(), 1u) << "kill:" << n;
            EXPECT_EQ(replies("status report").size(), 1u) << "kill:" << n;
            int made = 0;
            // Adds one for each match, so an area made again after the kill shows as 2.
            for (const StoredArea& a : storedAreas(s.system)) made += a.tag == "NEW.ECHO";
            EXPECT_EQ(made, 1) << "kill:" << n;
            EXPECT_TRUE(connected("NEW.ECHO", kLinkA)) << "kill:" << n;
        });
}

TEST_F(UplinkForwardTest, AnAreaOnlyTheUplinkHasIsCreatedAndRequested) {
    s.write();
    // One message mixes two tags the uplink lists, given out of tag order, one it lists only after
    // leading spaces and one that is already an area here.
    request("MGRPW", "+NEW.ECHO\r+ALSO.NEW\r+INDENTED\r+ECHO1\r");
    const ProgramResult run = mgr();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Made at once, in tag order, linked to the node and the uplink (lower address first).
    const auto areas = storedAreas(s.system);
    std::vector<std::string> tags;
    for (const StoredArea& a : areas) tags.push_back(a.tag);
    // The six areas of the fixture and the two new ones. OTHER.GROUP stands last in spite of its
    // tag, so the list is not ordered by tag alone; the new areas go in before it.
    EXPECT_EQ(tags, (std::vector<std::string>{"ALSO.NEW", "ECHO1", "ECHO2", "ECHO3", "FIXED", "NEW.ECHO", "RO.ECHO",
                                              "OTHER.GROUP"}));
    for (const char* tag : {"NEW.ECHO", "ALSO.NEW"}) {
        const auto exports = exportsOf(tag);
        ASSERT_EQ(exports.size(), 2u) << tag;
        EXPECT_EQ(exports[0].address, kLinkA);
        EXPECT_EQ(exports[1].address, kLinkC);
    }
    EXPECT_TRUE(exportsOf("INDENTED").empty());

    std::vector<StoredMessage> toUplink;
    for (StoredMessage& m : s.msgFiles("netmail/"))
        if (m.to == "AreaFix" && m.destination.node == kLinkC.node) toUplink.push_back(std::move(m));
    ASSERT_EQ(toUplink.size(), 1u);
    EXPECT_EQ(toUplink[0].from, "Hub Sysop");
    // By AreaFix custom the subject carries the password: here the one for the uplink, not the
    // MGRPW the downlink gave us.
    EXPECT_EQ(toUplink[0].subject, "UPPW");
    EXPECT_EQ(toUplink[0].attribute & (kAttrPrivate | kAttrKillSent), kAttrPrivate | kAttrKillSent);
    // INTL names the destination first, then the origin: to the uplink, 2:5020/3, from us,
    // 2:5020/999.
    EXPECT_TRUE(has(toUplink[0].text, "\x01INTL 2:5020/3 2:5020/999\r"));
    // The tags come out in tag order though NEW.ECHO was asked for first. The tearline straight
    // after them shows that INDENTED and ECHO1 were not passed on.
    EXPECT_TRUE(has(toUplink[0].text, "\r+ALSO.NEW\r+NEW.ECHO\r---\r")) << toUplink[0].text;

    const auto notice = replies("Area(s) requested from uplink");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].to, "Hub Sysop");
    EXPECT_TRUE(has(notice[0].text,
                    "The following area(s) have been requested from 2:5020/3 for 2:5020/1:\r\rALSO.NEW\rNEW.ECHO\r"));

    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(has(status[0].text, "- NEW.ECHO ................................ requested\r")) << status[0].text;
    EXPECT_TRUE(has(status[0].text, "- INDENTED ................................ not available from uplink\r"));
    EXPECT_TRUE(has(status[0].text, "- ECHO1 ................................... added\r"));
}

TEST_F(UplinkForwardTest, WithoutForwardRequestsNothingIsMade) {
    // The complement is an int, hence the cast back to 16 bits. uplink.na still lists NEW.ECHO, so
    // this flag alone makes the difference.
    s.nodes[0].options &= static_cast<uint16_t>(~kNodeForwardRequests);
    s.write();
    request("MGRPW", "+NEW.ECHO\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_EQ(storedAreas(s.system).size(), 6u);
    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(has(status[0].text, "- NEW.ECHO ................................ not available from uplink\r"));
    EXPECT_TRUE(replies("Area(s) requested from uplink").empty());
}

TEST_F(UplinkForwardTest, UnconditionalUplinkTakesAnyTagAndAMissingAreasFileIsLogged) {
    UplinkEntry& first = s.config().uplinks[0];
    setFieldText(first.areasFileName, "missing.na");
    UplinkEntry& second = s.config().uplinks[1];
    // Copied after the file name was changed, so this uplink names missing.na too. Being
    // unconditional, it takes the tag without a listing.
    second = first;
    second.uplink = FtnAddress{2, 5020, 4, 0};
    second.uplinkOptions = kUplinkUnconditional;
    s.config().uplinks[2] = first;
    s.config().uplinks[2].originAka = 40;  // never used
    s.write();
    request("MGRPW", "+ANYTHING\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const auto exports = exportsOf("ANYTHING");
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[1].address, (FtnAddress{2, 5020, 4, 0}));
    const std::string log = readFile(s.path("tolvo.log"));
    EXPECT_TRUE(has(log, "Uplink areas file missing.na not found in Tolvo system dir"));
}

// Each case looks for ECHO1. The match ignores case and needs the whole word, so ECHO10 and ECHO1X
// do not count; lineStart also refuses leading spaces. When the tag is not found the description
// stays empty.
TEST(AreasTextSearch, WholeWordsAndLineStarts) {
    struct Case {
        const char* text;
        TagPlacement placement;
        bool found;
        const char* description;
    };
    // A null description in the table stands for this text: of its 60 characters of description,
    // 50 must come back.
    const std::string longText = "ECHO1 " + std::string(60, 'x') + "\r\n";
    const Case cases[] = {
        {"ECHO1  General chat\r\n", TagPlacement::lineStart, true, "General chat"},
        {"  ECHO1 General chat\r\n", TagPlacement::lineStart, false, ""},
        {"  ECHO1 General chat\r\n", TagPlacement::anyWord, true, "General chat"},
        {"echo1\n", TagPlacement::lineStart, true, ""},
        {"OTHER ECHO1", TagPlacement::anyWord, false, ""},  // the last word, no line end behind it
        {"ECHO10 ECHO1X\r\n", TagPlacement::anyWord, false, ""},
        {longText.c_str(), TagPlacement::lineStart, true, nullptr},
    };
    for (const Case& c : cases) {
        std::string description;
        EXPECT_EQ(findTagInAreasText(c.text, "ECHO1", c.placement, &description), c.found) << c.text;
        if (c.description)
            EXPECT_EQ(description, c.description) << c.text;
        else
            EXPECT_EQ(description, std::string(50, 'x'));
    }
}

}  // namespace

namespace {

// The area defaults of tolvo.ard decide where a created area keeps its messages.
class UplinkForwardDefaultsTest : public UplinkForwardTest {
protected:
    void writeDefaults(uint16_t boardType, const std::string& jamPrefix) {
        writeAreaDefaults(s.system, boardType, jamPrefix);
    }

    AreaRecord created(const std::string& tag) {
        for (const AreaRecord& area : storedAreaRecords(s.system))
            if (area.areaName.view() == tag) return area;
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // and an empty record lets the test carry on to its own checks.
        ADD_FAILURE() << tag << " not created";
        return {};
    }
};

TEST_F(UplinkForwardDefaultsTest, JamDefaultsGiveABaseNamedAfterTheTag) {
    s.write();
    writeDefaults(kDefaultBoardJam, s.path("msgbase/"));
    request("MGRPW", "+NEW.ECHO\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const AreaRecord area = created("NEW.ECHO");
    // The prefix from the defaults and the tag in lower case: msgbase/ and NEW.ECHO give
    // msgbase/new.echo.
    EXPECT_EQ(std::string(area.jamBase.view()), s.path("msgbase/new.echo"));
    EXPECT_EQ(uint16_t{area.board}, 0);
    EXPECT_EQ(std::string(area.comment.view()), "News from far away");
    EXPECT_EQ(std::string(area.originLine.view()), "Default origin");
    EXPECT_EQ(area.options & (kAreaActive | kAreaAreaFix | kAreaTinySeenBy),
              kAreaActive | kAreaAreaFix | kAreaTinySeenBy);
    EXPECT_EQ(uint32_t{area.groupMask}, kGroupA);
}

TEST_F(UplinkForwardDefaultsTest, HudsonDefaultsTakeTheFirstFreeBoardAfterTheAreaCount) {
    s.areas[0].board = 7;  // six areas: the search starts at 7, which ECHO1 holds
    s.write();
    writeDefaults(kDefaultBoardHudson, "");
    request("MGRPW", "+NEW.ECHO\r+ALSO.NEW\r");
    ASSERT_EQ(mgr().exitCode, 0);
    // Areas are made in tag order, not in the order asked: ALSO.NEW comes first, finds 7 taken and
    // gets 8, then NEW.ECHO gets 9.
    EXPECT_EQ(uint16_t{created("ALSO.NEW").board}, 8);
    EXPECT_EQ(uint16_t{created("NEW.ECHO").board}, 9);
    EXPECT_TRUE(created("NEW.ECHO").jamBase.view().empty());
}

// A later request of the same run sees the boards the earlier ones took, though the run's table does not hold them.
TEST_F(UplinkForwardDefaultsTest, RequestsOfOneRunGetBoardsOfTheirOwn) {
    s.write();
    writeDefaults(kDefaultBoardHudson, "");
    request("MGRPW", "+NEW.ECHO\r", kLinkA, "AreaFix", 1);
    request("MGRPW", "+ALSO.NEW\r", kLinkA, "AreaFix", 2);
    ASSERT_EQ(mgr().exitCode, 0);
    const uint16_t first = created("NEW.ECHO").board, second = created("ALSO.NEW").board;
    EXPECT_NE(first, second);
    // Which message is handled first is left open, so the boards are compared as a pair. With six
    // areas and 7 still free, they must be 7 and 8.
    EXPECT_EQ(std::min(first, second), 7);
    EXPECT_EQ(std::max(first, second), 8);
}

TEST_F(UplinkForwardDefaultsTest, WithoutAreaDefaultsTheCommentNamesTheUplink) {
    // Replaces the list from SetUp by one with no description, so the area comment has to be made
    // from the uplink's address.
    s.dir.write("uplink.na", "NEW.ECHO\r\n");
    s.write();
    request("MGRPW", "+NEW.ECHO\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_EQ(std::string(created("NEW.ECHO").comment.view()), "Requested from 2:5020/3");
    EXPECT_FALSE(s.exists("tolvo.ard"));
}

}  // namespace
