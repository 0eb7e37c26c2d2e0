// crashmail as a downlink: its SysOp's AreaMgr request, written by crashwrite and routed to us by crashmail, is
// answered by our toss; Pack sends the reply back and crashmail tosses it into its netmail base.
#include <unistd.h>

#include <filesystem>

#include "platform/file_ops.h"
#include "support/crashmail.h"
#include "support/crashmail_peer.h"
#include "tosser/areamgr/areamgr_fixture.h"

namespace {

class DownlinkCrashmail : public TossRunTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
        TossRunTest::SetUp();
        s.nodes[0].areaMgrPwd.set("MGRPW");  // A, 2:5020/1: crashmail
        s.nodes[0].options |= kNodePackNetmail;
    }

    CrashmailPeer peer{s.dir.path() + "/"};
};

TEST_F(DownlinkCrashmail, ItsRequestIsAnsweredAndTheReplyReadThere) {
    s.write();
    ASSERT_EQ(peer.write("r",
                         {"FROMNAME", "Down Sysop", "FROMADDR", "2:5020/1", "TONAME", "AreaFix", "TOADDR", "2:5020/999",
                          "SUBJECT", "MGRPW"},
                         "-HUDSON.ECHO\n%QUERY\n"),
              "");
    ASSERT_EQ(peer.toss(CrashmailSecurity::ignore), "");
    ASSERT_GE(peer.moveBundlesTo(s.path("inbound/")), 1) << peer.log();

    // Our toss takes the request from its packet and answers it; leaving areas is not allowed by this system's
    // settings, so the area keeps A and the reply says so.
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Accepted AreaMgr request from 2:5020/1")) << r.output;
    bool linked = false;
    for (const StoredArea& a : storedAreas(s.system))
        for (const ExportEntry& e : a.exports) linked |= a.tag == "HUDSON.ECHO" && e.address == kLinkA;
    EXPECT_TRUE(linked);

    // Pack sends the reply; crashmail tosses it into its netmail base, where its SysOp reads it.
    r = runProgram(s.system, "TolvoW64", {"Pack"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_GE(peer.takePacketsFrom(s.path("outbound/")), 1) << r.output;
    ::sleep(1);  // crashmail's packet names of two runs in one second collide
    ASSERT_EQ(peer.toss(CrashmailSecurity::check), "");
    std::string seen;
    for (const StoredMessage& m : jamMessages(peer.path("msg/NETMAIL"))) {
        seen += m.text + "\n";
    }
    // The status report with the refused line, and the %QUERY list.
    EXPECT_TRUE(has(seen, "Tolvo AreaMgr status report for 2:5020/1 on 2:5020/999")) << seen;
    EXPECT_TRUE(has(seen, "- HUDSON.ECHO ")) << seen;
    EXPECT_TRUE(has(seen, " not allowed")) << seen;
    EXPECT_TRUE(has(seen, "You are active for the following areas:")) << seen;
    EXPECT_TRUE(has(seen, "JAM.ECHO")) << seen;
}

}  // namespace
