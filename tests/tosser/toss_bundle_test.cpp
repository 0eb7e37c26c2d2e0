// Bundles in the inbound directory: unpacked oldest first (one as old as bundles already listed in front of them)
// and their packets tossed like loose ones; the bad board re-tossed with /B; the summary files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>

#include "platform/process.h"
#include "toss_system.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

// A test writes the configuration, drops files into inbound, runs a toss and reads the boards,
// directories and log. The body of a bundled message also identifies it: dropBundle names the
// packet after it and tossedBodies recovers it from the subject, so bodies should be distinct and
// usable as file names.
class TossBundles : public TossRunTest {
protected:
    // A zip bundle in inbound holding one packet with one HUDSON.ECHO message, modified at the time given.
    void dropBundle(const std::string& name, const std::string& body, int64_t modified) {
        const std::string packetName = body + ".pkt";
        // The packet is made outside inbound, so the toss can meet it only through the bundle.
        // With -j zip stores it without its directory.
        s.dropPacket("", packetName, fromA(), {echoMessage("HUDSON.ECHO", body, kLinkA)});
        // A failed ASSERT returns from this helper only; the calling test runs on, already marked
        // as failed.
        ASSERT_TRUE(runProgram({"zip", "-j", "-q", s.path("inbound/" + name), s.path(packetName)}).succeeded())
            << "zip is missing";
        ::unlink(s.path(packetName).c_str());
        // Set last, because zip's writing gives the file the current time. Whole seconds are used,
        // so two calls with the same value tie exactly.
        const timeval times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
        ASSERT_EQ(::utimes(s.path("inbound/" + name).c_str(), times), 0);
    }
    std::vector<std::string> tossedBodies() {
        std::vector<std::string> bodies;
        // The order is that of the messages on board 10, which stands for the order of tossing.
        // "About same1" gives "same1"; a subject shorter than the six characters of the prefix
        // would make substr throw.
        for (const StoredMessage& m : s.hudson(10)) bodies.push_back(m.subject.substr(std::string("About ").size()));
        return bodies;
    }
};

TEST_F(TossBundles, OldestFirstAndEqualTimesInFrontOfEachOther) {
    s.write();
    const int64_t now = std::time(nullptr);
    // Neither creation order nor name order gives the expected result: newest is created first and
    // same1 has the first name, but by age it is oldest, the tied pair, newest.
    dropBundle("0000000c.we0", "newest", now - 10);
    dropBundle("0000000a.mo0", "same1", now - 100);
    dropBundle("0000000b.TU1", "same2", now - 100);
    dropBundle("0000000d.sa0", "oldest", now - 1000);
    // The two bundles of the same age are met in directory order; the later one goes in front.
    std::vector<std::string> same;
    // Directory order depends on the file system, so it is read here, before the toss empties
    // inbound. If 0000000a.mo0 is listed first, same is {same1, same2} and the expected order is
    // oldest, same2, same1, newest.
    for (const std::string& name : s.filesIn("inbound/"))
        if (name == "0000000a.mo0" || name == "0000000b.TU1")
            same.push_back(name == "0000000a.mo0" ? "same1" : "same2");
    ASSERT_EQ(same.size(), 2u);

    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(tossedBodies(), (std::vector<std::string>{"oldest", same[1], same[0], "newest"})) << r.output;
    EXPECT_TRUE(s.filesIn("inbound/").empty()) << "bundles and their packets are gone";
}

TEST_F(TossBundles, BadBoardRetossMovesMessagesOfAreasConfiguredSince) {
    s.write();
    // Neither area is configured yet, so both messages land on the bad board.
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("LATER.AREA", "waited", kLinkA), echoMessage("STILL.UNKNOWN", "stays", kLinkA)});
    ASSERT_EQ(s.toss().exitCode, 0);
    ASSERT_EQ(s.hudson(kTestBadBoard).size(), 2u);

    // Only the configuration changes between the runs. No new packet arrives, so what turns up on
    // board 20 comes from the bad board.
    s.addArea({.tag = "LATER.AREA", .board = 20, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
    s.write();
    const ProgramResult r = s.toss({"/B"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Tossing messages from bad message board..."));
    const auto moved = s.hudson(20);
    ASSERT_EQ(moved.size(), 1u) << r.output;
    EXPECT_FALSE(has(moved[0].text, "TOLVO BAD")) << moved[0].text;
    const auto bad = s.hudson(kTestBadBoard);
    ASSERT_EQ(bad.size(), 1u);
    // The AREA line stays in the text of a bad message and still tells which area it was meant
    // for.
    EXPECT_TRUE(has(bad[0].text, "AREA:STILL.UNKNOWN"));
    // The area exports to both links, but the message came from link A, so a single copy goes out,
    // to link B.
    const auto out = s.packetMessages("outbound/");
    ASSERT_EQ(out.size(), 1u) << "the re-tossed message is forwarded to the other link";
    EXPECT_EQ(out[0].destination, kLinkB);
}

TEST_F(TossBundles, SummaryAndTossedAreasList) {
    // Both paths have to be set before s.write(), which stores the configuration for the run.
    setFieldText(s.config().tossSummaryFile, s.path("summary.txt"));
    setFieldText(s.config().tossedAreasList, s.path("tossed.lst"));
    s.write();
    // Sent twice unchanged, so the second copy counts as a duplicate.
    const PackedMessageSample twice = echoMessage("HUDSON.ECHO", "one", kLinkA);
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {twice, twice, echoMessage("JAM.ECHO", "two", kLinkA), echoMessage("NOWHERE", "three", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // An area with new mail is listed once, its line ended by CR LF. The bad message and the
    // duplicate add no line.
    EXPECT_EQ(s.dir.read("tossed.lst"), "HUDSON.ECHO\r\nJAM.ECHO\r\n");
    const std::string summary = s.dir.read("summary.txt");
    EXPECT_TRUE(has(summary, "    1  Bad messages                                            1\n")) << summary;
    EXPECT_TRUE(has(summary, "   10  HUDSON.ECHO                                             1      1\n")) << summary;
    EXPECT_TRUE(has(summary, "  JAM  JAM.ECHO                                                1      0\n")) << summary;
    // The totals: one bad message, one in HUDSON.ECHO and one in JAM.ECHO make 3, and the repeated
    // HUDSON.ECHO message is the 1 duplicate.
    EXPECT_TRUE(has(summary, "    3                                                          3      1\n")) << summary;
    EXPECT_TRUE(has(summary, "2:5020/1                      2      1      0\n")) << summary;
    EXPECT_TRUE(has(summary,
                    "\nSent to node              #Msgs\n------------------------  -----\n2:5020/2    "
                    "                  1\n"))
        << summary;
}

TEST_F(TossBundles, RemoteFileAttachOutsideInboundLosesItsAttachFlag) {
    s.write();
    // The file the second attach names without a path; that attach keeps its flag.
    s.dir.write("inbound/REAL.ZIP", "zip");
    PackedMessageSample attach = netMessage(kLinkA, kLinkB, "Bob", "take this");
    attach.attribute = kAttrFileAttached;
    attach.subject = "/etc/passwd";
    // The literal is split because F is a hexadecimal digit: written together, the escape would
    // run on into FLAGS.
    attach.text +=
        "\x01"
        "FLAGS KFS\r";
    PackedMessageSample fine = netMessage(kLinkA, kLinkB, "Bob", "and this");
    fine.attribute = kAttrFileAttached;
    fine.subject = "REAL.ZIP";
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {attach, fine});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "File attach with path refused"));
    const auto netmail = s.msgFiles("netmail/");
    ASSERT_EQ(netmail.size(), 2u);
    // Found by subject, so the order of the netmail files does not matter. The refused message is
    // still stored with its subject unchanged; only the attribute bit and the KFS flag in the text
    // are gone.
    const auto refused =
        std::find_if(netmail.begin(), netmail.end(), [](auto& m) { return m.subject == "/etc/passwd"; });
    ASSERT_NE(refused, netmail.end());
    EXPECT_EQ(refused->attribute & kAttrFileAttached, 0);
    EXPECT_FALSE(has(refused->text, "KFS"));
    const auto kept = std::find_if(netmail.begin(), netmail.end(), [](auto& m) { return has(m.subject, "REAL.ZIP"); });
    ASSERT_NE(kept, netmail.end());
    EXPECT_NE(kept->attribute & kAttrFileAttached, 0);
    // The bare name has become the full path of the file in inbound.
    EXPECT_EQ(kept->subject, s.path("inbound/REAL.ZIP"));
}

}  // namespace

namespace {

// A bundle set aside is logged with its new name and why; the bundles beside it are tossed.
TEST_F(TossBundles, BundlesSetAsideAreLoggedWithTheReason) {
    s.write();
    // Starts with the signature of a zip entry, but no complete entry follows. The length is given
    // so that exactly these four bytes are taken.
    s.dir.write("inbound/0000000e.mo0", std::string("PK\x03\x04", 4) + "truncated");
    dropBundle("0000000f.tu0", "fine", std::time(nullptr) - 10);
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The unreadable bundle is renamed, not deleted, and the run still ends with exit code 0.
    EXPECT_TRUE(s.exists("inbound/0000000e.mo0.unpack_error")) << r.output;
    EXPECT_EQ(tossedBodies(), (std::vector<std::string>{"fine"}));
    const std::string log = readFile(s.path("tolvo.log"));
    EXPECT_TRUE(has(log,
                    "Bundle inbound/0000000e.mo0 renamed with extension '.unpack_error': the built-in archiver "
                    "found no readable mail in it"))
        << log;
    EXPECT_TRUE(has(log, "Cannot read bundle 0000000e.mo0: ")) << log;
}

}  // namespace

namespace {

// A directory named like a bundle is passed over with a line in the log; the real bundle beside it is tossed.
TEST_F(TossBundles, DirectoryNamedLikeABundleIsSkipped) {
    s.write();
    ASSERT_EQ(::mkdir(s.path("inbound/0000000a.su0").c_str(), 0755), 0);
    dropBundle("0000000b.mo0", "real", std::time(nullptr) - 10);
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "0000000a.su0: not a regular file")) << r.output;
    EXPECT_EQ(tossedBodies(), std::vector<std::string>{"real"});
    // The directory is left where it was, while the real bundle and its packet are gone.
    EXPECT_EQ(s.filesIn("inbound/"), std::vector<std::string>{"0000000a.su0"});
}

// A duplicate database that does not fit is started anew, said in the log, and the old file is kept.
TEST_F(TossBundles, DuplicateDatabaseOfTheWrongSizeIsKeptAside) {
    s.write();
    // A size that does not fit the database. The uniform content lets the check below prove that
    // the file set aside is the old one, byte for byte.
    s.dir.write("tolvo32.dup", std::string(1000, 'd'));
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("HUDSON.ECHO", "one", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "kept as")) << readFile(s.path("tolvo.log"));
    EXPECT_EQ(readFile(s.path("tolvo32.dup.bad")), std::string(1000, 'd'));
    // The message is tossed in the same run, with the new database.
    EXPECT_EQ(tossedBodies(), std::vector<std::string>{"one"});
}

}  // namespace

// The bundles a toss makes with the default archivers: group-readable as the umask allows (arc writes 0600), and
// what the archivers print reaches a pipe as lines only (arj draws its progress with backspaces).
TEST(TossOwnBundles, DefaultArchiversMakeBundlesTheMailerCanRead) {
    // The umask is inherited by the programs started from here, so it decides the mode of the
    // bundles: 0666 without 022 is 0644.
    const mode_t saved = ::umask(022);
    for (const uint8_t archiver : {kArchiverArc, kArchiverArj, kArchiverZip}) {
        SCOPED_TRACE(std::string(archiverName(archiver)));
        // A new system for each archiver, so outbound holds the bundle of this pass alone.
        TossSystem s;
        s.addNode(kLinkA).archiver = archiver;
        s.addNode(kLinkB);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.write();
        s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs),
                     {echoMessage("HUDSON.ECHO", "for the bundle", kLinkB)});
        const ProgramResult r = s.toss();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find('\b'), std::string::npos) << r.output;
        std::vector<std::string> bundles;
        // Other files can lie in outbound beside the bundle, so only bundle names are counted.
        for (const std::string& name : s.filesIn("outbound/"))
            if (isBundleName(name)) bundles.push_back(name);
        ASSERT_EQ(bundles.size(), 1u) << r.output;
        struct stat st {};
        ASSERT_EQ(::stat(s.path("outbound/" + bundles[0]).c_str(), &st), 0);
        // The mask removes the file type from st_mode and keeps the permission and special bits,
        // which must be exactly 0644.
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        // The type is detected from the bundle itself, so one packed by a different archiver than
        // the link's would fail here.
        EXPECT_EQ(detectArchiveType(s.path("outbound/" + bundles[0])), archiver);
    }
    ::umask(saved);
}
