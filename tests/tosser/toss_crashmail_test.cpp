// crashmail, an independent tosser, on both sides of our toss: its bundles (ZIP, with its SEEN-BY and PATH) are
// tossed into our bases with every message, and the packets we forward to it are tossed into its bases with the
// SEEN-BY and PATH we built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/crashmail.h"
#include "toss_system.h"
#include "transport/inbound_bundles.h"

namespace {

const FtnAddress kCrashmailNode{2, 5020, 1, 0};  // link A of the fixture

// crashmail as 2:5020/1, with TEST.ECHO shared with us (2:5020/999, ZIP bundles, password SECRET).
class CrashmailPeer {
public:
    explicit CrashmailPeer(const std::string& root) : root_(root + "cm/") {
        for (const char* sub : {"", "in", "out", "tmp", "pktc", "msg", "write"})
            std::filesystem::create_directories(root_ + sub);
        std::ofstream(root_ + "prefs")
            << "SYSOP \"Peer Sysop\"\n"
               "LOGFILE \""
            << root_
            << "crashmail.log\"\nLOGLEVEL 5\n"
               "DUPEFILE \""
            << root_
            << "dupes\" 10000\nDUPEMODE IGNORE\nDEFAULTZONE 2\n"
               "INBOUND \""
            << root_ << "in\"\nOUTBOUND \"" << root_
            << "out\"\n"
               "TEMPDIR \""
            << root_ << "tmp\"\nCREATEPKTDIR \"" << root_
            << "pktc\"\n"
               "PACKETDIR \""
            << root_ << "out\"\nSTATSFILE \"" << root_
            << "stats\"\n"
               "IMPORTSEENBY\nWEEKDAYNAMING\n"
               "PACKER \"ZIP\" \"/usr/bin/zip -j -q %a %f\" \"/usr/bin/unzip -o -j -qq %a\" \"PK\"\n"
               "AKA 2:5020/1.0\nDOMAIN \"fidonet\"\n"
               "NODE 2:5020/999.0 \"ZIP\" \"SECRET\" PACKNETMAIL\n"
               "ROUTE \"2:5020/999.*\" \"2:5020/999.0\" 2:5020/1.0\n"
               "NETMAIL \"NETMAIL\" 2:5020/1.0 JAM \""
            << root_
            << "msg/NETMAIL\"\n"
               "AREA \"BAD\" 2:5020/1.0 JAM \""
            << root_
            << "msg/BAD\"\n"
               "AREA \"TEST.ECHO\" 2:5020/1.0 JAM \""
            << root_
            << "msg/TEST.ECHO\"\n"
               "EXPORT 2:5020/999.0\n";
    }

    std::string path(const std::string& relative) const { return root_ + relative; }

    // One message written by crashwrite as coming from 2:280/7, put into crashmail's inbound.
    void write(const std::string& name, std::vector<std::string> args, const std::string& text) {
        const std::string dir = root_ + "write/" + name;
        std::filesystem::create_directory(dir);
        std::ofstream(dir + ".txt") << text;
        args.insert(args.begin(), {"crashwrite", "DIR", dir});
        args.insert(args.end(), {"TEXT", dir + ".txt"});
        ASSERT_TRUE(runProgram(args).succeeded()) << "crashwrite (Debian package crashmail) is required";
        // crashwrite numbers every run's packets from 0 again: each gets a name of its own here.
        for (const std::string& packet : listDirectory(dir)) {
            char unique[16];
            std::snprintf(unique, sizeof unique, "%08x.pkt", ++written_);
            ASSERT_TRUE(renameNoReplace(dir + "/" + packet, root_ + "in/" + unique));
        }
    }

    void toss(bool noSecurity) const {
        std::string command = std::string(kCrashmail) + " SETTINGS " + root_ + "prefs TOSS" +
                              (noSecurity ? " NOSECURITY" : "") + " >" + root_ + "out.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << readFile(root_ + "out.txt");
    }

    std::string log() const { return readFile(root_ + "crashmail.log"); }

private:
    std::string root_;
    unsigned written_ = 0;
};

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
        peer.write("e" + std::to_string(i),
                   {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "All", "SUBJECT", subjects[i], "AREA",
                    "TEST.ECHO", "ORIGIN", "Far away"},
                   bodies[i] + "\n");
    peer.write("n",
               {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "Test Sysop", "TOADDR", "2:5020/999",
                "SUBJECT", "Routed netmail"},
               "netmail through crashmail\n");
    peer.toss(true);

    // Its bundles for us become our inbound.
    int bundles = 0;
    for (const std::string& name : listDirectory(peer.path("out"))) {
        if (!isBundleName(name)) continue;
        ASSERT_TRUE(renameNoReplace(peer.path("out/" + name), s.path("inbound/" + name)));
        ++bundles;
    }
    ASSERT_GE(bundles, 1) << peer.log();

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
    int packets = 0;
    for (const std::string& name : s.filesIn("outbound/")) {
        if (!matchWildcard("*.pkt", name)) continue;
        ASSERT_TRUE(renameNoReplace(s.path("outbound/" + name), peer.path("in/" + name)));
        ++packets;
    }
    ASSERT_EQ(packets, 1);
    peer.toss(false);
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

}  // namespace
