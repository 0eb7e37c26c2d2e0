// The listing replies of AreaMgr requests: %LIST with its marks and paging, %QUERY, %UNLINKED and %HELP.
#include "tosser/areamgr/areamgr_fixture.h"

namespace {

TEST_F(AreaMgrTest, ListQueryUnlinkedAndHelpReplies) {
    // Entry 0 names the group of bit 0x1, which is kGroupA, and becomes the heading above its
    // areas.
    setFieldText(s.config().groupNames[0], "Group A echoes");
    s.write();
    // One line ends in LF and the other in CR LF; both have to come out with a single CR in the
    // reply.
    s.dir.write("areamgr.hlp", "Send +TAG to connect.\nSend -TAG to disconnect.\r\n");
    request("MGRPW", "%LIST\r%QUERY\r%UNLINKED\r%HELP\r");
    ASSERT_EQ(mgr().exitCode, 0);

    const auto help = replies("Tolvo AreaMgr information");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_TRUE(has(help[0].text, "Send +TAG to connect.\rSend -TAG to disconnect.\r"));

    const auto list = replies("Available areas");
    ASSERT_EQ(list.size(), 1u);
    const std::string& l = list[0].text;
    EXPECT_TRUE(has(l, "Available areas for 2:5020/1:\r\rGroup A echoes\r\r"));
    EXPECT_TRUE(has(l, "  ECHO1                     First echo\r"));
    // The mark follows from the area and the link: ECHO2 may be managed by request, FIXED lacks
    // kAreaAreaFix, and RO.ECHO has a read-only export.
    EXPECT_TRUE(has(l, "* ECHO2 "));
    EXPECT_TRUE(has(l, "+ FIXED "));
    EXPECT_TRUE(has(l, "R RO.ECHO "));
    EXPECT_FALSE(has(l, "OTHER.GROUP"));
    // Four are ECHO2, ECHO3, FIXED and RO.ECHO, the fifth is ECHO1. OTHER.GROUP is in group B and
    // is not counted either.
    EXPECT_TRUE(has(l,
                    "\r* indicates that you are connected to this area.\r"
                    "+ indicates that you are connected, but cannot disconnect this area yourself.\r"
                    "R indicates that you are read-only connected and cannot disconnect this area yourself.\r"
                    "You are connected to 4 of 5 available areas.\r"));

    const auto query = replies("Active areas for 2:5020/1");
    ASSERT_EQ(query.size(), 1u);
    EXPECT_TRUE(has(query[0].text, "You are active for the following areas:\r\r"));
    EXPECT_TRUE(has(query[0].text, "RO.ECHO                   \r                          The area is ReadOnly\r"));
    EXPECT_FALSE(has(query[0].text, "ECHO1 "));

    const auto unlinked = replies("Unlinked areas for 2:5020/1");
    ASSERT_EQ(unlinked.size(), 1u);
    EXPECT_TRUE(has(unlinked[0].text, "You are not active for the following areas:\r\rECHO1 "));
    EXPECT_FALSE(has(unlinked[0].text, "OTHER.GROUP"));
}

TEST_F(AreaMgrTest, NoAreasAndNoHelpFile) {
    s.nodes[0].groupMask = 0;
    s.areas.clear();
    s.write();
    // The lines hold no %LIST; the "Available areas" reply expected below comes from the -L after
    // the password.
    request("MGRPW -L", "%HELP\r%QUERY\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_TRUE(replies("Tolvo AreaMgr information").empty());
    EXPECT_EQ(replies("status report").size(), 1u);
    // at(0) throws when the reply is missing, which fails the test instead of reading past the
    // end.
    EXPECT_TRUE(has(replies("Available areas").at(0).text, "\r=== There are no areas available to you ===\r"));
    EXPECT_TRUE(has(replies("Active areas").at(0).text, "\r--- You are not active for any areas ---\r"));
}

TEST_F(AreaMgrTest, FiveThousandAreasListInPagesWithTheGroupHeaderRepeated) {
    s.areas.clear();
    // Counting from 10000 keeps the tags equally long, so they sort in number order. The first 100
    // are in group A, the other 4900 in the group of bit 0x4, which has no name set here and is
    // listed as "Group C".
    for (int i = 0; i < 5000; ++i)
        s.addArea(
            {.tag = "AREA" + std::to_string(10000 + i), .options = kMgrArea, .groupMask = i < 100 ? kGroupA : 0x4});
    s.nodes[0].groupMask = kGroupA | 0x4;
    s.write();
    request("MGRPW", "%LIST\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const auto list = replies("Available areas");
    // 39 full messages hold 4992 lines and the last one the remaining 8.
    ASSERT_EQ(list.size(), 40u);  // 5000 lines, 128 a message
    EXPECT_EQ(list[1].subject, "Available areas (continued)");
    size_t lines = 0;
    for (const StoredMessage& m : list) {
        const size_t here = countOf(m.text, "  AREA");
        EXPECT_LE(here, 128u);
        lines += here;
    }
    EXPECT_EQ(lines, 5000u);
    // The first message takes the 100 areas of group A and 28 of group C, so the second one starts
    // in the middle of group C and has to repeat its heading.
    EXPECT_TRUE(has(list[1].text, "*** Following list is a continuation of the previous message ***\r\r\rGroup C\r\r"));
    EXPECT_TRUE(has(list[39].text, "You are connected to 0 of 5000 available areas.\r"));
}

}  // namespace
