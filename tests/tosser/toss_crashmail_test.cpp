// crashmail, an independent tosser, on both sides of our toss: its bundles (ZIP, with its SEEN-BY and PATH) are
// tossed into our bases with every message, and the packets we forward to it are tossed into its bases with the
// SEEN-BY and PATH we built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text/field_text.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/crashmail.h"
#include "support/crashmail_peer.h"
#include "toss_system.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

const FtnAddress kCrashmailNode{2, 5020, 1, 0};  // link A of the fixture

class TossCrashmail : public TossRunTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
        TossRunTest::SetUp();
        s.addArea({.tag = "TEST.ECHO", .board = 30, .exports = {exportTo(kCrashmailNode), exportTo(kLinkB)}});
    }
    CrashmailPeer peer{s.dir.path() + "/"};
};

TEST_F(TossCrashmail, ItsBundlesAreTossedWithEveryMessage) {
    s.write();
    const std::vector<std::string> bodies = {"first from afar", "second from afar", "third from afar"};
    // crashwrite takes the MSGID serial from the clock (seconds in its upper bits), so messages written within one
    // second share it: crashmail is told not to check duplicates, and for our key the first letters of the subjects
    // tell them apart. Their differences lie in bits no few seconds between two writes reach (a slow machine's
    // "Alpha" and "Bravo" three seconds apart looked alike).
    const std::vector<std::string> subjects = {"Alpha", "alpha", "1 alpha"};
    for (size_t i = 0; i < bodies.size(); ++i)
        ASSERT_EQ(peer.write("e" + std::to_string(i),
                             {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "All", "SUBJECT", subjects[i],
                              "AREA", "TEST.ECHO", "ORIGIN", "Far away"},
                             bodies[i] + "\n"),
                  "");
    ASSERT_EQ(peer.write("n",
                         {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "Test Sysop", "TOADDR",
                          "2:5020/999", "SUBJECT", "Routed netmail"},
                         "netmail through crashmail\n"),
              "");
    ASSERT_EQ(peer.toss(CrashmailSecurity::ignore), "");

    // Its bundles for us become our inbound.
    ASSERT_GE(peer.moveBundlesTo(s.path("inbound/")), 1) << peer.log();

    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto stored = s.hudson(30);
    ASSERT_EQ(stored.size(), bodies.size()) << r.output;
    for (const std::string& body : bodies) {
        const bool found = std::any_of(stored.begin(), stored.end(), [&](auto& m) { return has(m.text, body); });
        EXPECT_TRUE(found) << body;
    }
    const auto netmail = s.msgFiles("netmail/");
    ASSERT_EQ(netmail.size(), 1u) << r.output;
    EXPECT_TRUE(has(netmail[0].text, "netmail through crashmail"));
    // Forwarded to B with crashmail's PATH continued by ours.
    const auto out = s.packetMessages("outbound/");
    ASSERT_EQ(out.size(), bodies.size());
    EXPECT_TRUE(has(out[0].text, "\x01PATH: 5020/1 999\r")) << out[0].text;
    EXPECT_TRUE(s.filesIn("inbound/").empty());
}

TEST_F(TossCrashmail, OurForwardedPacketsAreTossedByItWithOurSeenByAndPath) {
    s.write();
    // B sends into TEST.ECHO; we forward to crashmail.
    s.dropPacket(
        "inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs),
        {echoMessage("TEST.ECHO", "from B to crashmail", kLinkB), echoMessage("TEST.ECHO", "another one", kLinkB)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const int packets = peer.takePacketsFrom(s.path("outbound/"));
    ASSERT_EQ(packets, 1);
    ASSERT_EQ(peer.toss(CrashmailSecurity::check), "");
    EXPECT_TRUE(std::filesystem::is_empty(peer.path("in"))) << peer.log();

    const std::string texts = readFile(peer.path("msg/TEST.ECHO.jdt"));
    const std::string headers = readFile(peer.path("msg/TEST.ECHO.jhr"));
    EXPECT_TRUE(has(texts, "from B to crashmail")) << peer.log();
    EXPECT_TRUE(has(texts, "another one"));
    EXPECT_TRUE(readFile(peer.path("msg/BAD.jdt")).empty()) << readFile(peer.path("msg/BAD.jdt"));
    // Our SEEN-BY: what B had, B itself, crashmail and us; our PATH: B then us.
    EXPECT_TRUE(has(headers, "5020/1 2 999")) << headers;
    EXPECT_TRUE(has(headers, "5020/2 999")) << headers;
}

// The built-in archiver on both sides: crashmail's bundles are unpacked in-process, and the bundle packed
// in-process for crashmail passes Debian's unzip test and is tossed by crashmail.
TEST_F(TossCrashmail, BuiltInZipBothWays) {
    setFieldText(s.config().arcCmd[kArchiverZip], "built-in");
    setFieldText(s.config().unarcCmd[kArchiverZip], "built-in");
    s.nodes[0].archiver = kArchiverZip;  // crashmail, link A
    s.write();
    ASSERT_EQ(peer.write("e",
                         {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "All", "SUBJECT", "Far", "AREA",
                          "TEST.ECHO", "ORIGIN", "Far away"},
                         "from crashmail to us\n"),
              "");
    ASSERT_EQ(peer.toss(CrashmailSecurity::ignore), "");
    ASSERT_GE(peer.moveBundlesTo(s.path("inbound/")), 1) << peer.log();
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs),
                 {echoMessage("TEST.ECHO", "from B to crashmail", kLinkB)});

    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "Executing")) << r.output;  // no archiver program ran
    const auto stored = s.hudson(30);
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](auto& m) { return has(m.text, "from crashmail to us"); }))
        << r.output;
    EXPECT_TRUE(s.filesIn("inbound/").empty());

    int bundles = 0;
    for (const std::string& name : s.filesIn("outbound/")) {
        if (!isBundleName(name)) continue;
        ++bundles;
        EXPECT_TRUE(runProgram(std::vector<std::string>{"unzip", "-tqq", s.path("outbound/" + name)}).succeeded());
        ASSERT_TRUE(renameNoReplace(s.path("outbound/" + name), peer.path("in/" + name)));
    }
    ASSERT_EQ(bundles, 1) << r.output;
    ASSERT_EQ(peer.toss(CrashmailSecurity::check), "");
    EXPECT_TRUE(std::filesystem::is_empty(peer.path("in"))) << peer.log();
    EXPECT_TRUE(has(readFile(peer.path("msg/TEST.ECHO.jdt")), "from B to crashmail")) << peer.log();
}

}  // namespace
