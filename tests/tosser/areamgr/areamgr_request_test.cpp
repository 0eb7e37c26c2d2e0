// AreaMgr requests answered by "TolvoW64 Mgr" on a real system directory: what the area and node files hold
// afterwards and what the replies say.
#include <cstdio>

#include "tosser/areamgr/areamgr_fixture.h"

namespace {

TEST_F(AreaMgrTest, AreaLinesChangeTheAreaFileAndAreReported) {
    s.write();
    // The password is stored as MGRPW, so the lower case here shows that case does not count. The
    // lines cover one outcome each, and ECHO3 comes twice to show which line counts.
    request("mgrpw", "+ECHO1\r-ECHO2\r=ECHO3\r-ECHO1X\r+FIXED\r-RO.ECHO\r+OTHER.GROUP\rECHO*\r+ECHO3\r%FOO\r");
    const ProgramResult run = mgr();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The area had only 2:5020/2; the new link 2:5020/1 sorts before it and so must stand at the
    // front, not at the end.
    EXPECT_EQ(exportsOf("ECHO1").size(), 2u);
    EXPECT_EQ(exportsOf("ECHO1").front().address, kLinkA);  // kept sorted by address
    EXPECT_FALSE(connected("ECHO2", kLinkA));
    EXPECT_TRUE(connected("RO.ECHO", kLinkA));
    EXPECT_FALSE(connected("OTHER.GROUP", kLinkA));

    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    const std::string& t = status[0].text;
    // The reply goes to the name in the node's record, not to "Down Sysop", who signed the
    // request.
    EXPECT_EQ(status[0].to, "Node Sysop");
    EXPECT_TRUE(has(t, "Tolvo AreaMgr status report for 2:5020/1 on 2:5020/999\r"));
    struct Case {
        const char* tag;
        const char* result;
    };
    // The result stands from column 43; ECHO3 was asked for twice, the later line wins.
    for (const Case& c : {Case{"ECHO1", " added"}, Case{"ECHO2", " removed"}, Case{"ECHO3", " already active"},
                          Case{"ECHO1X", " not found"}, Case{"FIXED", " not allowed"}, Case{"RO.ECHO", " not allowed"},
                          Case{"OTHER.GROUP", " not found"}}) {
        std::string line = std::string("- ") + c.tag + " ";
        // "- ECHO1 " is 8 characters and gets 35 dots. The subtraction is unsigned, so a tag of
        // more than 40 characters in the table would wrap it around.
        line.append(43 - line.size(), '.');
        EXPECT_TRUE(has(t, line + c.result + "\r")) << c.tag << "\n" << t;
    }
    EXPECT_FALSE(has(t, "ECHO*"));
    // Four at the start, one more with ECHO1 and one less with ECHO2.
    EXPECT_TRUE(has(t, "\rYou are connected to 4 areas.\r"));
    EXPECT_TRUE(has(t, "\rUse %HELP in a message to Tolvo for more information.\r\r"));
    // The REPLY line repeats the MSGID that request() put into the netmail.
    EXPECT_TRUE(has(t, "\x01REPLY: 2:5020/1 1234abcd\r"));
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "Bad command: \"FOO\""));
    EXPECT_TRUE(s.msgFiles("rcvd/").empty());
    for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.to, "AreaFix");  // the request is gone
}

TEST_F(AreaMgrTest, RescanOfAConnectedAreaIsReported) {
    s.write();
    // "=" asks for a rescan of its own area, while %RESCAN extends it to the area that was
    // connected with "+". The areas here are pass-through, so the rescan is noted as requested and
    // then turned down for each of the two.
    request("MGRPW", "+ECHO1\r=ECHO3\r%RESCAN\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(has(status[0].text, " rescan requested\r"));
    EXPECT_TRUE(has(status[0].text, "Can't rescan pass-through area ECHO1\r"));
    EXPECT_TRUE(has(status[0].text, "Can't rescan pass-through area ECHO3\r"));
}

TEST_F(AreaMgrTest, RescanIsRefusedWithoutTheNodesRight) {
    // The ~ gives an int; the cast brings the mask back to 16 bits before it is applied.
    s.nodes[0].options &= static_cast<uint16_t>(~kNodeAllowRescan);
    s.write();
    request("MGRPW", "=ECHO3\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(has(status[0].text, " rescan not allowed\r"));
    EXPECT_TRUE(has(status[0].text, "Node 2:5020/1 is not allowed to rescan the message base.\r"));
}

// Runs each refused request against the same setup and compares the whole area file byte by byte,
// so a change to an area other than ECHO1 is noticed too.
TEST_F(AreaMgrTest, RefusedRequestsChangeNothing) {
    struct Case {
        const char* what;
        FtnAddress origin;
        std::string subject;
        std::string lines;
        std::string replyText;
    };
    // kLinkC has no node record. In the last two cases kLinkA lacks kNodeRemoteMaint; "2:5020" has
    // no node number and is still answered as a bad address, not as a missing right.
    const Case cases[] = {
        {"wrong password", kLinkA, "MGRPX", "+ECHO1\r",
         "Your AreaMgr request contained a wrong password.\r\rUse %HELP in a message to Tolvo for more "
         "information.\r\r"},
        {"no password", kLinkA, "", "+ECHO1\r", "Your AreaMgr request contained a wrong password.\r"},
        {"unknown node", kLinkC, "MGRPW", "+ECHO1\r",
         "2:5020/3 is not authorized to make AreaMgr requests.\rPlease contact Hub Sysop.\r\r"},
        {"remote maintenance not allowed", kLinkA, "MGRPW", "%FROM 2:5020/2\r+ECHO1\r",
         "Illegal attempt to perform remote maintenance by 2:5020/1"},
        {"bad FROM", kLinkA, "MGRPW", "%FROM 2:5020\r+ECHO1\r", "Bad FROM node used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the files of the case before, so that s.write() starts each case from new ones.
        for (const char* file : {"tolvo.ar", "tolvo.nod"}) std::remove(s.path(file).c_str());
        s.write();
        // Has to be read after s.write() and before mgr(), or the comparison would not show what
        // the request did.
        const std::string before = readFile(s.path("tolvo.ar"));
        request(c.subject, c.lines, c.origin);
        ASSERT_EQ(mgr().exitCode, 0);
        EXPECT_EQ(readFile(s.path("tolvo.ar")), before);
        const auto errors = replies("AreaMgr error report");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(has(errors[0].text, c.replyText)) << errors[0].text;
        EXPECT_EQ(errors[0].destination.node, c.origin.node);  // the .MSG header has no zone
        EXPECT_FALSE(has(errors[0].text, "MGRPX"));            // the word given is never sent back
        // A reply left here would be counted in the next case, where exactly one error report is
        // expected.
        for (const std::string& name : s.filesIn("netmail/")) std::remove(s.path("netmail/" + name).c_str());
    }
}

TEST_F(AreaMgrTest, RemoteMaintenanceManagesTheNamedNodeAndCopiesTheMaintainer) {
    // The right belongs to the node that sends the request, and so does the password: MGRPW is
    // kLinkA's, not that of the node being managed.
    s.nodes[0].options |= kNodeRemoteMaint;
    s.write();
    request("MGRPW", "%FROM 2:5020/2\r+ECHO2\r");
    ASSERT_EQ(mgr().exitCode, 0);
    // ECHO2 had only kLinkA at the start, so this link can only come from the request.
    EXPECT_TRUE(connected("ECHO2", kLinkB));
    const auto status = replies("status report");
    // The managed node gets its report first, then the maintainer gets a copy that also says who
    // did it.
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].destination.node, kLinkB.node);
    EXPECT_EQ(status[1].destination.node, kLinkA.node);
    EXPECT_TRUE(has(status[1].text, "Remote maintenance performed by 2:5020/1\r"));
}

TEST_F(AreaMgrTest, SettingCommandsChangeTheNodeRecord) {
    // Slot 1 is the one that ZIP stands for, so the node's archiver becomes 1 below.
    setFieldText(s.config().arcCmd[1], "/usr/bin/zip -9 -j -q");
    s.write();
    // "abcde" has just the five characters a new AreaMgr password needs. Both passwords are sent
    // in lower case and stored in upper case.
    request("MGRPW", "%PWD abcde\r%PKTPWD new1\r%PASSIVE\r%NOTIFY ON\r%COMPRESSION ZIP\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const std::vector<NodeRecord> nodes = storedNodes(s.system);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].areaMgrPwd.view(), "ABCDE");
    EXPECT_EQ(nodes[0].packetPwd.view(), "NEW1");
    // %PASSIVE clears the active bit; there is no bit of its own to look for.
    EXPECT_FALSE(nodes[0].options & kNodeActive);
    EXPECT_TRUE(nodes[0].options & kNodeNotify);
    EXPECT_EQ(nodes[0].archiver, 1);
    const auto status = replies("status report");
    ASSERT_EQ(status.size(), 1u);
    const std::string& t = status[0].text;
    EXPECT_TRUE(has(t, "\rNode status : PASSIVE (new setting)"));
    EXPECT_TRUE(has(t, "\rNotify      : ON (new setting)"));
    // The reply shows the command without the directory of the program.
    EXPECT_TRUE(has(t, "\rCompression : zip -9 -j -q (new setting)"));
    EXPECT_TRUE(has(t, "\r- available : NONE ARC ZIP"));
    EXPECT_TRUE(has(t, "\rAreaMgr pwd : new password accepted"));
    EXPECT_TRUE(has(t, "\rPacket pwd  : new password accepted"));
}

TEST_F(AreaMgrTest, ShortPasswordAndUnsetCompressionAreIgnored) {
    // With an empty command ZIP is not available, so the node keeps archiver 0xFF, which the reply
    // shows as "None".
    s.config().arcCmd[1][0] = '\0';
    s.write();
    request("MGRPW", "%PWD abc\r%COMPRESSION ZIP\r");
    ASSERT_EQ(mgr().exitCode, 0);
    // "abc" is two characters short, so the old password has to stay in force.
    EXPECT_EQ(storedNodes(s.system)[0].areaMgrPwd.view(), "MGRPW");
    EXPECT_EQ(storedNodes(s.system)[0].archiver, 0xFF);
    const std::string t = replies("status report").at(0).text;
    EXPECT_TRUE(has(t, "AreaMgr pwd : new password ignored (should be at least 5 characters long)"));
    EXPECT_TRUE(has(t, "\rCompression : None\r"));
}

TEST_F(AreaMgrTest, MinusAllThenOneAreaLeavesOnlyThatArea) {
    s.write();
    // The "+" line has to hold against %-ALL: ECHO1 must be connected at the end although
    // everything else that may go is dropped.
    request("MGRPW", "%-ALL\r+ECHO1\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_TRUE(connected("ECHO1", kLinkA));
    EXPECT_FALSE(connected("ECHO2", kLinkA));
    EXPECT_FALSE(connected("ECHO3", kLinkA));
    EXPECT_TRUE(connected("RO.ECHO", kLinkA));  // read-only links are the SysOp's
    // FIXED stays because %-ALL has no more power than a single "-" line, and that is refused for
    // an area without kAreaAreaFix.
    EXPECT_TRUE(connected("FIXED", kLinkA));
}

TEST_F(AreaMgrTest, NoteLineStopsAndKeepsTheRequest) {
    s.write();
    // %NOTE ends the commands and what follows is free text, so -ECHO2 must not be carried out.
    request("MGRPW", "+ECHO1\r%NOTE\r-ECHO2\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_TRUE(connected("ECHO1", kLinkA));
    EXPECT_TRUE(connected("ECHO2", kLinkA));
    bool kept = false;
    // Either place will do: still in the netmail directory but marked received, or moved to rcvd.
    // An ordinary request is deleted, as the first test shows.
    for (const StoredMessage& m : s.msgFiles("netmail/")) kept |= m.to == "AreaFix" && (m.attribute & kAttrReceived);
    for (const StoredMessage& m : s.msgFiles("rcvd/")) kept |= m.to == "AreaFix";
    EXPECT_TRUE(kept);
}

TEST_F(AreaMgrTest, FooterTextEndsEveryReply) {
    s.write();
    s.dir.write("areamgr.txt", "-- Hub rules apply\r");
    request("MGRPW", "+ECHO1\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const std::string t = replies("status report").at(0).text;
    // The footer comes after the help line and its empty line, so it really is the last text of
    // the reply.
    EXPECT_TRUE(has(t, "information.\r\r-- Hub rules apply\r"));
}

TEST_F(AreaMgrTest, ThousandRequestLinesArePagedBy128) {
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        // The areas have no exports, so every "+" line of the request makes a new link and gives
        // one " added" line.
        s.addArea({.tag = "NEW" + std::to_string(i), .options = kMgrArea, .groupMask = kGroupA});
        lines += "+NEW" + std::to_string(i) + "\r";
    }
    s.write();
    request("MGRPW", lines);
    ASSERT_EQ(mgr().exitCode, 0);
    // The last area asked for; it shows that a long request is read to its end.
    EXPECT_TRUE(connected("NEW999", kLinkA));
    // Only the first page is called a status report, so the search uses the part that all the
    // subjects share.
    const auto all = replies("Tolvo AreaMgr");
    ASSERT_EQ(all.size(), 8u);  // 7 x 128 + 104
    EXPECT_EQ(all[0].subject, "Tolvo AreaMgr status report");
    EXPECT_EQ(all[1].subject, "Tolvo AreaMgr confirmation report for 2:5020/1 (continued)");
    size_t resultLines = 0;
    for (const StoredMessage& m : all) {
        EXPECT_LE(countOf(m.text, " added\r"), 128u);
        resultLines += countOf(m.text, " added\r");
    }
    EXPECT_EQ(resultLines, 1000u);
    EXPECT_TRUE(has(all[0].text, "\r*** Listing is continued in the next message ***\r"));
    EXPECT_TRUE(has(all[1].text, "*** Following list is a continuation of the previous message ***\r\r"));
    // The 1000 new ones and the four from SetUp; the total stands on the last page only after all
    // results.
    EXPECT_TRUE(has(all[7].text, "\rYou are connected to 1004 areas.\r"));
}

TEST_F(AreaMgrTest, UnknownTagsBeyondTheListShareOneEntry) {
    std::string lines;
    // "+" with a tag the hub does not have is looked for at the uplinks, so the result differs
    // from the plain " not found" of a "-" line.
    for (int i = 0; i < 200; ++i) lines += "+UNKNOWN" + std::to_string(i) + "\r";
    s.write();
    request("MGRPW", lines);
    ASSERT_EQ(mgr().exitCode, 0);
    const auto all = replies("Tolvo AreaMgr");
    // The 72 tags after the first 128 share one line. That makes 129 lines, one more than a
    // message holds, so it opens a second one.
    ASSERT_EQ(all.size(), 2u);  // 128 kept tags and one "[unknown area]"
    EXPECT_EQ(countOf(all[0].text + all[1].text, " not available from uplink\r"), 129u);
    EXPECT_TRUE(has(all[1].text, "- [unknown area] "));
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "more than 128 unknown area tags"));
}

}  // namespace
