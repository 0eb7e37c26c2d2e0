// The real "TolvoW64 Toss" on temporary system directories: what ends up in the bases, the netmail directory,
// the outbound directory and the inbound directory.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <filesystem>
#include <fstream>

#include "common/text/field_text.h"
#include "config/records/bad_echo_list.h"
#include "platform/file_handle.h"
#include "toss_system.h"

namespace {

// One packet carries five messages with five different fates, so a single toss shows that handling
// one kind doesn't disturb the next. The areas and links come from the fixture; s.write() has to
// come first, since the toss reads them from the files it writes.
TEST_F(TossRunTest, EchomailNetmailAndUnknownAreaEachWhereTheyBelong) {
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("HUDSON.ECHO", "first", kLinkA), echoMessage("JAM.ECHO", "second", kLinkA),
                  echoMessage("PASS.ECHO", "third", kLinkA), echoMessage("NO.SUCH.AREA", "fourth", kLinkA),
                  netMessage(kLinkA, kUs, "Test Sysop", "for the sysop")});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(s.exists("inbound/00000001.pkt")) << "a committed packet is deleted without a backup directory";

    const auto hudson = s.hudson(10);
    // ASSERT rather than EXPECT on the size: the next line indexes the vector, and an empty one
    // would be read out of bounds.
    ASSERT_EQ(hudson.size(), 1u) << r.output;
    EXPECT_TRUE(has(hudson[0].text, "first"));

    const auto jam = s.jam(s.path("msgbase/jamecho"));
    ASSERT_EQ(jam.size(), 1u);
    EXPECT_TRUE(has(jam[0].text, "second"));
    EXPECT_FALSE(has(jam[0].text, "AREA:")) << "a JAM message is stored without its AREA line";

    const auto bad = s.hudson(kTestBadBoard);
    ASSERT_EQ(bad.size(), 1u);
    // The whole head of the text is compared in one piece, which fixes the order too: the AREA
    // line stays first, then the SRC, DEST and BAD lines. It stops at the opening bracket, so what
    // follows the reason is left open.
    EXPECT_TRUE(has(bad[0].text,
                    "AREA:NO.SUCH.AREA\r\x01TOLVO SRC: 2:5020/1\r\x01TOLVO DEST: 2:5020/999\r"
                    "\x01TOLVO BAD: Area not in configuration ("))
        << bad[0].text;

    const auto netmail = s.msgFiles("netmail/");
    ASSERT_EQ(netmail.size(), 1u);
    EXPECT_EQ(netmail[0].to, "Test Sysop");
    EXPECT_TRUE(has(netmail[0].text, "\x01Via 2:5020/999 @"));

    // HUDSON.ECHO goes on to B, PASS.ECHO to C; A sent them and gets nothing back.
    const auto out = s.packetMessages("outbound/");
    // Five messages in, two out: HUDSON.ECHO is exported to A and B, PASS.ECHO to A and C, and A
    // is the sender. JAM.ECHO has A as its only link, so it yields no outbound message.
    ASSERT_EQ(out.size(), 2u) << r.output;
    for (const StoredMessage& m : out) {
        ASSERT_TRUE(m.destination == kLinkB || m.destination == kLinkC) << formatAddress(m.destination);
        // The line holds the sender, the link served and this system, in ascending order with the
        // net written once: 1, 2 and 999 for B, 1, 3 and 999 for C. PATH below lists only the
        // systems passed through, so it is the same for both.
        const std::string seenBy = m.destination == kLinkB ? "SEEN-BY: 5020/1 2 999\r" : "SEEN-BY: 5020/1 3 999\r";
        EXPECT_TRUE(has(m.text, seenBy)) << m.text;
        EXPECT_TRUE(has(m.text, "\x01PATH: 5020/1 999\r")) << m.text;
    }
    EXPECT_TRUE(has(r.output, "Unknown area: 'NO.SUCH.AREA'"));
}

}  // namespace

namespace {

// The same header goes into both directories, so the directory alone explains why one packet is
// tossed and the other is set aside.
TEST_F(TossRunTest, LocalPacketsSkipPasswordAndDestinationChecks) {
    s.write();
    // Wrong password and a destination that is not ours: from the local-packets directory both are trusted.
    PacketHeader header = type2PlusHeader(kLinkA, FtnAddress{2, 5020, 777, 0}, "WRONG");
    // Netmail from this system to B, not addressed to us: it has to end up in the netmail
    // directory as outgoing mail.
    PackedMessageSample transit = netMessage(kUs, kLinkB, "Someone", "outgoing");
    s.dropPacket("localpkt/", "0000000a.pkt", header, {echoMessage("HUDSON.ECHO", "local", kLinkA), transit});
    s.dropPacket("inbound/", "0000000b.pkt", header, {echoMessage("HUDSON.ECHO", "remote", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(s.exists("localpkt/0000000a.pkt"));
    // The header fails both checks, and the test doesn't fix which one is made first; either
    // suffix shows that the packet was refused and kept under a new name.
    EXPECT_TRUE(s.exists("inbound/0000000b.pkt.wrong_password") || s.exists("inbound/0000000b.pkt.wrong_destination"))
        << r.output;
    const auto stored = s.hudson(10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(has(stored[0].text, "local"));
    EXPECT_TRUE(has(r.output, "NETMAIL (local secure)")) << r.output;
    const auto netmail = s.msgFiles("netmail/");
    ASSERT_EQ(netmail.size(), 1u);
    // The mask includes kAttrInTransit although the expected value leaves it out: the comparison
    // thus also demands that this bit is clear, while other attribute bits are ignored.
    EXPECT_EQ(netmail[0].attribute & (kAttrLocal | kAttrKillSent | kAttrInTransit), kAttrLocal | kAttrKillSent);
}

// The packet uses OLD.NAME while the area's comment holds ^old.name, so the match must ignore
// case. The outbound text has to begin with the area's real tag, otherwise B would receive a tag
// that only this configuration knows.
TEST_F(TossRunTest, CommentAliasFindsTheAreaAndRewritesTheAreaLine) {
    s.addArea(
        {.tag = "REAL.TAG", .board = 11, .exports = {exportTo(kLinkA), exportTo(kLinkB)}, .comment = "^old.name"});
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("OLD.NAME", "aliased", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(s.hudson(11).size(), 1u) << r.output;
    const auto out = s.packetMessages("outbound/");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].text.starts_with("AREA:REAL.TAG\r")) << out[0].text;
}

// The first toss gets 51 different tags and then the first one again in lower case, 52 messages in
// all. The list stops at 50 entries, while the log and the bad board must still show what the list
// no longer takes.
TEST_F(TossRunTest, UnknownTagsListedUpToFiftyAndOnlyVerifiedSendersLinked) {
    NodeRecord& unchecked = s.addNode({2, 5020, 4, 0}, "HISPW");
    // Set through the reference before s.write() stores the nodes, and before any further
    // addNode(): the nodes are in a vector, and its growth would leave the reference dangling.
    unchecked.options |= kNodeIgnorePassword;
    s.write();
    std::vector<PackedMessageSample> messages;
    for (int i = 1; i <= 51; ++i) messages.push_back(echoMessage("NEW.AREA." + std::to_string(i), "m", kLinkA));
    messages.push_back(echoMessage("new.area.1", "same tag again", kLinkA));
    s.dropPacket("inbound/", "00000001.pkt", fromA(), messages);
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Unknown area: 'NEW.AREA.51'"));
    BadEchoList list = readBadEchoList(s.path("tolvo.bde"));
    ASSERT_EQ(list.entries.size(), 50u);
    EXPECT_EQ(std::string(list.entries[0].tag), "NEW.AREA.1");
    EXPECT_EQ(FtnAddress(list.entries[0].origin), kLinkA) << "a verified sender is kept";
    // Index 49 is the last of the fifty, so the entries are in order of arrival and the 51st tag
    // displaced none of them.
    EXPECT_EQ(std::string(list.entries[49].tag), "NEW.AREA.50");
    EXPECT_EQ(s.hudson(kTestBadBoard).size(), 52u) << "the 51st tag is still stored as bad";

    // A node whose password is not checked, and a system that is no node: nobody to link a new area to.
    ::unlink(s.path("tolvo.bde").c_str());
    // The header has no password although the node has one; kNodeIgnorePassword lets the packet
    // in, but its sender remains unverified. The system in the next packet, 2:5020/8, isn't among
    // the nodes at all.
    s.dropPacket("inbound/", "00000002.pkt", type2PlusHeader({2, 5020, 4, 0}, kUs),
                 {echoMessage("FROM.UNCHECKED", "m", {2, 5020, 4, 0})});
    s.dropPacket("inbound/", "00000003.pkt", type2PlusHeader({2, 5020, 8, 0}, kUs),
                 {echoMessage("FROM.STRANGER", "m", {2, 5020, 8, 0})});
    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    list = readBadEchoList(s.path("tolvo.bde"));
    // The first toss left fifty entries. With the file removed, the count of two belongs to the
    // second toss alone.
    ASSERT_EQ(list.entries.size(), 2u) << r.output;
    for (const BadEchoEntry& e : list.entries) {
        const FtnAddress origin = e.origin;  // a packed field: copied, not bound
        // Zone 0 marks an entry without a usable origin: the tag is listed, but no address is
        // offered for linking.
        EXPECT_EQ(origin.zone, 0) << e.tag;
    }
}

// The tag contains a terminal escape sequence. The message must be kept on the bad board, but the
// raw bytes may not reach the console, and the tag may not enter the list, whose file isn't even
// created here.
TEST_F(TossRunTest, InvalidTagGoesToBadBoardAndNotToTheList) {
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("EVIL\x1b[2J", "m", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Message has no valid area tag"));
    EXPECT_FALSE(has(r.output, "\x1b[2J"));
    EXPECT_EQ(s.hudson(kTestBadBoard).size(), 1u);
    EXPECT_FALSE(s.exists("tolvo.bde"));
}

TEST_F(TossRunTest, ReadOnlyLinksAndWriteLevelsUnderSecurity) {
    // The fixture's areas and nodes are dropped before s.write(); otherwise A would be in the node
    // file twice, the first time with write level 0 instead of 5.
    s.areas.clear();
    s.nodes.clear();
    s.addNode(kLinkA, "SECRET", 5);
    s.addNode(kLinkB);
    s.addArea({.tag = "SECURE.RO",
               .board = 10,
               .exports = {exportTo(kLinkA, kExportReadOnly), exportTo(kLinkB)},
               .options = kAreaActive | kAreaSecurity});
    s.addArea({.tag = "OPEN.RO", .board = 11, .exports = {exportTo(kLinkA, kExportReadOnly), exportTo(kLinkB)}});
    // A's write level is 5 and the area asks for 9, so A's message is refused even though A is an
    // ordinary link of the area.
    s.addArea({.tag = "HIGH.LEVEL", .board = 12, .exports = {exportTo(kLinkA), exportTo(kLinkB)}, .writeLevel = 9});
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("SECURE.RO", "one", kLinkA), echoMessage("OPEN.RO", "two", kLinkA),
                  echoMessage("HIGH.LEVEL", "three", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(s.hudson(10).empty());
    // A is read-only here as in SECURE.RO, but the area is set up without kAreaSecurity, and the
    // message is stored.
    EXPECT_EQ(s.hudson(11).size(), 1u);
    EXPECT_TRUE(s.hudson(12).empty());
    const auto bad = s.hudson(kTestBadBoard);
    // The two refused messages lie in packet order: SECURE.RO, refused for the read-only link,
    // then HIGH.LEVEL, refused for the write level.
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_TRUE(has(bad[0].text, "\x01TOLVO BAD: 2:5020/1 is not connected to this area (")) << bad[0].text;
    EXPECT_TRUE(has(bad[1].text, "\x01TOLVO BAD: 2:5020/1 has no write access to area (")) << bad[1].text;
    EXPECT_TRUE(has(r.output, " Security violation -> Bad message"));
}

TEST_F(TossRunTest, DuplicateGoesToTheDupeBoardWithViaAsSecondLine) {
    s.write();
    // One sample serves both packets, so the second message is identical to the first. The first
    // toss must end well before the second packet is dropped, as it is what makes the message
    // known; the new packet name plays no part.
    const PackedMessageSample m = echoMessage("HUDSON.ECHO", "twice", kLinkA);
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {m});
    ASSERT_EQ(s.toss().exitCode, 0);
    s.dropPacket("inbound/", "00000002.pkt", fromA(), {m});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, " -> Duplicate message"));
    EXPECT_EQ(s.hudson(10).size(), 1u);
    const auto dupes = s.hudson(kTestDupBoard);
    ASSERT_EQ(dupes.size(), 1u);
    EXPECT_TRUE(dupes[0].text.starts_with("AREA:HUDSON.ECHO\r\x01Via 2:5020/999 @")) << dupes[0].text;
    // The one outbound message is the first toss's copy for B; a forwarded duplicate would make it
    // two.
    EXPECT_EQ(s.packetMessages("outbound/").size(), 1u) << "the duplicate is not forwarded";
}

// Both areas have the sender as their only link, so nothing is sent on. The two areas differ in
// kAreaImportSeenByPath alone, which decides whether the control lines are stored.
TEST_F(TossRunTest, SoleLinkMessageKeepsSeenByAndPathOnlyWhereTheAreaImportsThem) {
    s.addArea({.tag = "ONLY.A", .board = 11, .exports = {exportTo(kLinkA)}});
    s.addArea({.tag = "ONLY.A.IMPORT",
               .board = 12,
               .exports = {exportTo(kLinkA)},
               .options = kAreaActive | kAreaImportSeenByPath});
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("ONLY.A", "plain", kLinkA), echoMessage("ONLY.A.IMPORT", "kept", kLinkA)});
    ASSERT_EQ(s.toss().exitCode, 0);
    const auto plain = s.hudson(11);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(has(plain[0].text, "SEEN-BY")) << plain[0].text;
    EXPECT_FALSE(has(plain[0].text, "PATH")) << plain[0].text;
    const auto kept = s.hudson(12);
    ASSERT_EQ(kept.size(), 1u);
    // The line is stored as a control line, with a leading \x01, and lists only the sender: 999
    // isn't added, unlike in the forwarded messages of the first test.
    EXPECT_TRUE(has(kept[0].text, "\x01SEEN-BY: 5020/1\r")) << kept[0].text;
    EXPECT_TRUE(has(kept[0].text, "\x01PATH: 5020/1\r")) << kept[0].text;
    EXPECT_TRUE(s.packetMessages("outbound/").empty());
}

TEST_F(TossRunTest, BackupNamesTakeTheNextFreeNumber) {
    // Has to precede s.write(), which stores the configuration that the toss reads.
    s.system.setDirectory(s.config().inboundBackupPath, "backup");
    s.write();
    s.dir.write("backup/00000001.pkt", "older");
    // The plain name and the first numbered one are both taken, so the search must go past ~00 and
    // settle on ~01. The old contents are compared afterwards to show that no earlier backup is
    // overwritten.
    s.dir.write("backup/00000001.pkt~00", "older still");
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("HUDSON.ECHO", "backed up", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(s.exists("inbound/00000001.pkt"));
    EXPECT_TRUE(s.exists("backup/00000001.pkt~01")) << r.output;
    EXPECT_EQ(s.dir.read("backup/00000001.pkt"), "older");
}

TEST_F(TossRunTest, OldMessagesGoToTheBadBoard) {
    s.config().oldMsgDays = 30;
    s.write();
    PackedMessageSample old = echoMessage("HUDSON.ECHO", "ancient", kLinkA);
    old.date = "05 Mar 01  13:07:09";
    PackedMessageSample fresh = echoMessage("HUDSON.ECHO", "fresh", kLinkA);
    // Taken from the clock at run time: a fixed date would pass the thirty-day limit sooner or
    // later and send this message to the bad board as well.
    fresh.date = packetDateNow();
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {old, fresh});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto bad = s.hudson(kTestBadBoard);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_TRUE(has(bad[0].text, "ancient"));
    EXPECT_TRUE(has(bad[0].text, "\x01TOLVO BAD: Message too old ("));
    EXPECT_EQ(s.hudson(10).size(), 1u);
}

}  // namespace

namespace {

// The "Ftscprod file" setting names the list the toss takes its product names from.
TEST_F(TossRunTest, PacketLinesUseTheConfiguredProductList) {
    setFieldText(s.config().ftscprodFile, "myprod.txt");  // a bare name: in the system directory
    s.write();
    // The product name is invented, so its appearance in the output can only come from this list.
    s.dir.write("myprod.txt", "00FE,Our Own Mail Program,1.0\r\n");
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("HUDSON.ECHO", "first", kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Using ftscprod file: " + s.path("myprod.txt"))) << r.output;
    EXPECT_TRUE(has(r.output, "Pkt info: Our Own Mail Program ")) << r.output;
}

}  // namespace

namespace {

// Directory settings and JAM paths below the system directory are stored relative to it: a copy of the whole
// directory tosses into its own bases and outbound, whatever the current directory.
TEST_F(TossRunTest, ACopiedSystemDirectoryTossesWhereItIs) {
    s.write();
    // Read back from the stored file, because the relative form is a property of what is on disk.
    const ConfigRecord stored = s.system.storedConfig();
    EXPECT_EQ(fieldText(stored.inboundPath), "inbound/");
    EXPECT_EQ(fieldText(stored.messageBasePath), "msgbase/");

    TempDir elsewhere;
    const std::string copyRoot = elsewhere.file("moved");
    // The copy is made after s.write() and before any packet exists. The packet is then put into
    // the copy only, so anything found later in the original's bases or outbound would mean that
    // the toss had followed a path back to it.
    std::filesystem::copy(s.system.root, copyRoot, std::filesystem::copy_options::recursive);
    TestSystem copy(copyRoot);  // only names the copy: its files are the original's
    // The stream is a temporary, destroyed at the end of this statement; the packet is therefore
    // flushed and closed before the program starts.
    std::ofstream(copyRoot + "/inbound/00000001.pkt", std::ios::binary) << packetFile(
        fromA(), {echoMessage("HUDSON.ECHO", "first", kLinkA), echoMessage("JAM.ECHO", "second", kLinkA)});
    const ProgramResult r = runProgram(copy, "TolvoW64", {"Toss"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(hudsonMessages(copyRoot + "/msgbase/", 10).size(), 1u) << r.output;
    EXPECT_EQ(jamMessages(copyRoot + "/msgbase/jamecho").size(), 1u) << r.output;
    EXPECT_FALSE(packetMessages(copyRoot + "/outbound/").empty()) << r.output;
    EXPECT_TRUE(s.hudson(10).empty()) << "the original stays as it was";
    EXPECT_TRUE(s.filesIn("outbound/").empty());
}

}  // namespace

namespace {

// Counts matches that don't overlap, as each search resumes behind the last match: "aa" is found
// twice in "aaaa". The text sought must not be empty, or the position would not advance.
size_t countOf(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Output into a file (cron mail, a mailer's log) has no "\r" rewriting: one ended line per packet. On a terminal
// the message lines are rewritten in place as before.
TEST_F(TossRunTest, ProgressLinesFitWhereTheOutputGoes) {
    s.write();
    // The packet name is part of each message text, which keeps the messages distinct: duplicate
    // detection is on in TossSystem, and a repeat would go to the dupe board and change the counts
    // expected below.
    for (const char* name : {"00000001.pkt", "00000002.pkt"})
        s.dropPacket("inbound/", name, fromA(),
                     {echoMessage("HUDSON.ECHO", std::string("one ") + name, kLinkA),
                      echoMessage("JAM.ECHO", std::string("two ") + name, kLinkA)});
    const ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find('\r'), std::string::npos) << r.output;
    EXPECT_EQ(countOf(r.output, "Pkt messages: 2 (HUDSON.ECHO: 1, JAM.ECHO: 1)\n"), 2u) << r.output;

    // The same toss on a pseudo-terminal (script gives the program one).
    if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    // New names and texts for the second toss, for the same reason: the first two packets have
    // already been tossed into these bases.
    for (const char* name : {"00000003.pkt", "00000004.pkt"})
        s.dropPacket("inbound/", name, fromA(), {echoMessage("HUDSON.ECHO", std::string("three ") + name, kLinkA)});
    // The shell receives the program as $0 and its arguments as $*, and joins them because script
    // takes its command as one string. With -e script returns the program's exit code, which is
    // checked below; /dev/null takes the typescript.
    const ProgramResult onTerminal = runProgramUnder({"/bin/sh", "-c", "exec /usr/bin/script -qec \"$0 $*\" /dev/null"},
                                                     s.system, "TolvoW64", {"Toss"});
    ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.output;
    // The number restarts with each packet: two packets of one message give "message 1" twice. The
    // summary line meant for files must be missing here.
    EXPECT_EQ(countOf(onTerminal.output, "\rPkt message 1 -> HUDSON.ECHO"), 2u) << onTerminal.output;
    EXPECT_EQ(onTerminal.output.find("Pkt messages:"), std::string::npos);
}

}  // namespace

namespace {

// Holds the program lock as another copy of the programs would.
struct ProgramLockHolder {
    explicit ProgramLockHolder(const std::string& path) : file(File::opened(path, kOpenReadWrite | kOpenCreate)) {
        // LOCK_NB makes a lock that is already taken show up as held == false instead of blocking
        // the test. An flock lock belongs to the open file, so the holder must stay in scope until
        // the toss has ended.
        held = file && ::flock(file.fd(), LOCK_EX | LOCK_NB) == 0;
    }
    File file;
    bool held = false;
};

TEST_F(TossRunTest, LockTimeOutIsLoggedWithTheLock) {
    // Stored by s.write() below, so that the program gives up soon; the next test uses 0, for
    // which it would wait without end.
    s.config().activeTimeOut = 1;
    s.write();
    ProgramLockHolder other(s.path("msgbase/tolvo.loc"));
    ASSERT_TRUE(other.held);
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 4) << r.output;
    EXPECT_TRUE(has(r.output, "did not finish in time")) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")),
                    "Another copy of Tolvo, Tolkit or Tolset did not finish in time: " + s.path("msgbase/tolvo.loc")))
        << readFile(s.path("tolvo.log"));
}

// A stop signal while waiting for the lock ends the run as one during the run does: exit code 1, logged.
TEST_F(TossRunTest, StopWhileWaitingForTheLockEndsWithExitCodeOne) {
    s.config().activeTimeOut = 0;  // waits for ever
    s.write();
    ProgramLockHolder other(s.path("msgbase/tolvo.loc"));
    ASSERT_TRUE(other.held);
    const std::string output = s.path(".program-output");
    // The program runs in the background while the loop looks for its waiting message, so the
    // signal can't arrive before the wait has begun. 400 rounds of 0.05 seconds limit this to
    // about 20 seconds. The final wait hands on the program's exit code: 1 if it handled the
    // signal, 143 (128 + 15) if the signal had killed it.
    const std::string script = "\"$0\" \"$@\" & p=$!; n=0; while ! grep -q 'Waiting for another copy' '" + output +
                               "' && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done; kill -TERM $p; wait $p";
    const ProgramResult r = runProgramUnder({"/bin/sh", "-c", script}, s.system, "TolvoW64", {"Toss"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Stopped by signal 15 while waiting for")) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "Stopped by signal 15")) << readFile(s.path("tolvo.log"));
}

}  // namespace

namespace {

// A write that fails for lack of space ends the run with the error state's text and, after it, the file and the
// system's reason, on the console and in the log; the packet stays for the next run.
TEST_F(TossRunTest, AFullDiskIsReportedWithTheFileAndTheReason) {
    s.write();
    // Writes to /dev/full fail with ENOSPC, so only the base's text file runs out of space,
    // without filling a real disk.
    ASSERT_EQ(::symlink("/dev/full", s.path("msgbase/jamecho.jdt").c_str()), 0);
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("JAM.ECHO", "no room", kLinkA)});
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // The message is written at the commit, which then fails.
    EXPECT_TRUE(has(r.output, "Can't write JAM message to: msgbase/jamecho")) << r.output;
    EXPECT_TRUE(has(r.output, "JAM echo write error")) << r.output;
    // The detail gives the full path of the base without an extension, whereas the message above
    // it uses the path relative to the system directory.
    const std::string detail = s.path("msgbase/jamecho") + ": No space left on device";
    EXPECT_TRUE(has(r.output, detail)) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), detail)) << readFile(s.path("tolvo.log"));
    EXPECT_TRUE(s.exists("inbound/00000001.pkt"));
}

}  // namespace

namespace {

// The area's base cannot even be opened: reported as a failed write to it, the packet kept whole for the next run.
TEST_F(TossRunTest, AJamAreaInAMissingDirectoryIsReportedAndItsPacketStays) {
    const std::string base = s.path("msgbase/gone/jamecho");
    // Index 1 is JAM.ECHO, the second area added by the fixture's SetUp(); a change to the order
    // there would redirect this line to another area.
    s.areas[1].jam = base;
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(),
                 {echoMessage("HUDSON.ECHO", "first", kLinkA), echoMessage("JAM.ECHO", "second", kLinkA)});
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Can't write JAM message to: msgbase/gone/jamecho")) << r.output;
    EXPECT_TRUE(has(r.output, "JAM echo write error")) << r.output;
    EXPECT_TRUE(has(r.output, base + ": No such file or directory")) << r.output;
    EXPECT_TRUE(s.exists("inbound/00000001.pkt"));
    // The Hudson message comes first in the packet, so by itself it could have been stored before
    // the JAM failure. It must not be: the packet stays and is tossed again in full, and the
    // message would then arrive a second time.
    EXPECT_TRUE(s.hudson(10).empty()) << "the packet's other messages wait for it too";
    // The toss may not create the missing directory on its own, which would hide a mistyped path.
    EXPECT_FALSE(std::filesystem::exists(s.path("msgbase/gone")));
}

}  // namespace
