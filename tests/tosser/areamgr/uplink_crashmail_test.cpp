// crashmail, an independent tosser with a built-in AreaFix, as our uplink: a downlink's request for an area only
// crashmail has reaches crashmail's AreaFix, which links us, and the area's echomail it then sends us goes on to
// the downlink.
#include <unistd.h>

#include <filesystem>

#include "platform/file_ops.h"
#include "support/crashmail.h"
#include "support/crashmail_peer.h"
#include "tosser/areamgr/areamgr_fixture.h"
#include "tosser/uplinks/uplink_search.h"

namespace {

class UplinkCrashmail : public TossRunTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
        TossRunTest::SetUp();
        setFieldText(s.config().sysopName, "Hub Sysop");
        s.nodes[0].options |= kNodePackNetmail;  // A, crashmail: netmail goes to it direct
        NodeRecord& down = s.nodes[1];           // B
        down.areaMgrPwd.set("MGRPW");
        down.groupMask = kGroupA;
        down.options |= kNodeForwardRequests;
        setTextUplink(s.config().uplinks[0], kLinkA, "uplink.na");
        s.dir.write("uplink.na", "UPLINK.ECHO Only at the uplink\n");
    }

    const std::string peerRoot = s.dir.path() + "/cm/";
    CrashmailPeer peer{s.dir.path() + "/",
                       "AREAFIXNAME \"AreaFix\"\n"
                       "AREAFIXINFO \"UPPW\" \"A\" \"\" \"\"\n"
                       "AREA \"UPLINK.ECHO\" 2:5020/1.0 JAM \"" +
                           s.dir.path() +
                           "/cm/msg/UPLINK.ECHO\"\n"
                           "GROUP A\n"};
};

TEST_F(UplinkCrashmail, TheRequestReachesItsAreaFixAndTheAreasMailComesBackToTheDownlink) {
    s.write();
    const std::string text = "\x01INTL 2:5020/999 2:5020/2\r\x01MSGID: 2:5020/2 1234abcd\r+UPLINK.ECHO\r";
    s.dir.write("netmail/1.msg", rawMsg("Down Sysop", "AreaFix", "MGRPW", "01 Jan 24  10:00:00", kAttrPrivate, text,
                                        kLinkB.net, kLinkB.node));
    ProgramResult r = runProgram(s.system, "TolvoW64", {"Mgr"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto exports = [&] {
        for (const StoredArea& a : storedAreas(s.system))
            if (a.tag == "UPLINK.ECHO") return a.exports;
        return std::vector<ExportEntry>{};
    }();
    ASSERT_EQ(exports.size(), 2u);

    // Pack puts the request into a packet for crashmail, which takes it as it comes.
    r = runProgram(s.system, "TolvoW64", {"Pack"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const int packets = peer.takePacketsFrom(s.path("outbound/"));
    ASSERT_EQ(packets, 1) << r.output;
    ASSERT_EQ(peer.toss(CrashmailSecurity::check), "");
    ASSERT_TRUE(std::filesystem::is_empty(peer.path("in"))) << peer.log();
    // Its AreaFix wrote us into the area's export list of its settings.
    const std::string prefs = readFile(peer.path("prefs"));
    const size_t area = prefs.find("AREA \"UPLINK.ECHO\"");
    ASSERT_NE(area, std::string::npos);
    EXPECT_NE(prefs.find("999", area), std::string::npos) << prefs.substr(area);

    // A message written there now goes to its links, us among them.
    ::sleep(1);  // crashmail's packet names of two runs in one second collide
    ASSERT_EQ(peer.write("e",
                         {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "All", "SUBJECT", "Hello", "AREA",
                          "UPLINK.ECHO", "ORIGIN", "Far away"},
                         "news from the uplink\n"),
              "");
    ASSERT_EQ(peer.toss(CrashmailSecurity::ignore), "");
    ASSERT_GE(peer.moveBundlesTo(s.path("inbound/")), 1) << peer.log();

    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<StoredMessage> toB;
    for (StoredMessage& m : s.packetMessages("outbound/"))
        if (has(m.text, "news from the uplink")) toB.push_back(std::move(m));
    ASSERT_EQ(toB.size(), 1u) << r.output << peer.log();
    EXPECT_TRUE(has(toB[0].text, "AREA:UPLINK.ECHO\r"));
    // crashmail's AreaFix answered us by netmail.
    bool answered = false;
    for (const StoredMessage& m : s.msgFiles("netmail/")) answered |= m.to == "Hub Sysop" && has(m.text, "UPLINK.ECHO");
    EXPECT_TRUE(answered);
}

}  // namespace
