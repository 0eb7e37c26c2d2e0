// TolkitW64 Post on a real system directory: the switches, options and texts of a post into the netmail directory,
// the limits of the text read, and the message going out with the next Pack to crashmail.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "platform/fault_hook.h"
#include "platform/process.h"
#include "support/crashmail.h"
#include "support/fault_environment.h"
#include "support/hudson_raw.h"
#include "support/message_builder.h"
#include "tools/netmail/written_netmail.h"
#include "tosser/pack/pack_system.h"
#include "tosser/timed_kill.h"

namespace {

const FtnAddress kLink{2, 5020, 1, 0};  // crashmail

// Hands the loose packets of the outbound to crashmail (its directories under peer) and tosses them there; how many
// packets, -1 when its toss failed.
int packetsTossedByCrashmail(const PackSystem& s, const std::string& peer) {
    // The peer's own in directory is made first because the copies below need it. Only the top
    // level of the outbound is looked at, so a packet in a subdirectory would not be counted.
    std::filesystem::create_directories(peer + "in");
    int packets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(s.path("outbound")))
        if (entry.path().extension() == ".pkt") {
            // Copied, not moved, so the outbound stays as Pack or Scan left it. copy_file without
            // options throws when the target exists, so the same packets can be handed to a peer
            // directory only once.
            std::filesystem::copy_file(entry.path(), peer + "in/" + entry.path().filename().string());
            ++packets;
        }
    const std::string failed = crashmailToss(peer);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return nothing and this function
    // returns a count. The -1 below can match no count of packets, so the caller's comparison
    // fails as well.
    EXPECT_EQ(failed, "");
    return failed.empty() ? packets : -1;
}

// Runs Post against a fresh system directory per test and reads the result back from the netmail
// directory, so the tests judge the files written as well as the output and exit code.
class PostTest : public ::testing::Test {
protected:
    PackSystem s;
    std::string textFile;

    void SetUp() override {
        s.addNode(kLink, "PKTPW");
        // The AKA at index 1 is the one "-aka 1" has to pick. Both it and the node are set before
        // write(), like the configuration changes of the other tests here.
        s.config().akaList[1].address = {2, 280, 999, 0};
        s.write();
        textFile = s.path("text.txt");
        // One line ends in CR LF and the other in LF alone, so the expected "Line one\rLine two\r"
        // shows that both kinds become a single CR.
        s.dir.write("text.txt", "Line one\r\nLine two\n");
        std::filesystem::create_directories(s.path("files"));
        s.dir.write("files/Attach.ZIP", "zip");
    }
    ProgramResult post(std::vector<std::string> args) const {
        // The vector is taken by value, so putting the command in front changes only this copy and
        // the caller's list can be used again.
        args.insert(args.begin(), "Post");
        return runProgram(s.system, "TolkitW64", args);
    }
    // Post with standard input from a file.
    ProgramResult postFrom(const std::string& input, std::vector<std::string> args) const {
        args.insert(args.begin(), "Post");
        // The shell gets the program as $0 and its arguments as $@, so they pass through without
        // being split again. exec replaces the shell, which leaves the exit code Post's own. The
        // input path stands in single quotes and must hold no apostrophe.
        return runProgramUnder({"sh", "-c", "exec \"$0\" \"$@\" < '" + input + "'"}, s.system, "TolkitW64", args);
    }
    std::vector<WrittenMsg> written() const { return writtenNetmail(s.path("netmail/")); }
};

TEST_F(PostTest, NetmailDirectorySwitchesAndOptions) {
    const std::string attach = s.path("files/Attach.ZIP");
    // The defaults describe a plain post, so a row names only what its options change. Aggregate
    // initialisation fills fields in order: a row that expects another textStart must also spell
    // out from, to and subject before it.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // behind "text.txt @netdir"
        uint16_t attribute;
        const char* from = "Test Sysop";
        const char* to = "All";
        std::string subject = "";  // empty: the text file argument
        // The INTL line names the destination first and then the origin. The trailing space after
        // the address belongs to the MSGID, where the serial follows, so the serial itself is left
        // open.
        std::string textStart = "\x01INTL 2:5020/1 2:5020/999\r\x01MSGID: 2:5020/999 ";
        const char* shown = "Sending netmail message to node 2:5020/1";
    };
    // Worth noting in the rows: /C with /H leaves the crash bit and no hold bit; "-from" directly
    // before another option gives an empty name; AKA 7 and AKA 40 both end at the main address
    // 2:5020/999. Neither /D nor /E and /T set an attribute bit. Even with /D the MSGID follows
    // INTL at once, while a point puts a TOPT line between them.
    const Case cases[] = {
        {"plain", {"-dest", "2:5020/1"}, kAttrLocal},
        {"names and subject",
         {"-dest", "2:5020/1", "-TO", "Bob", "-From", "Ann", "-subj", "Hello"},
         kAttrLocal,
         "Ann",
         "Bob",
         "Hello"},
        {"-from without value", {"-dest", "2:5020/1", "-from", "-to", "Bob"}, kAttrLocal, "", "Bob"},
        {"crash wins over hold",
         {"-dest", "2:5020/1", "/P", "/K", "/C", "/H"},
         kAttrPrivate | kAttrKillSent | kAttrCrash | kAttrLocal},
        {"hold", {"-dest", "2:5020/1", "/H"}, kAttrHold | kAttrLocal},
        {"direct",
         {"-dest", "2:5020/1", "/D"},
         kAttrLocal,
         "Test Sysop",
         "All",
         "",
         "\x01INTL 2:5020/1 2:5020/999\r\x01MSGID: "},
        {"file attach keeps the case of its path",
         {"-dest", "2:5020/1", "-subj", attach, "/F", "/E", "/T", "/D"},
         kAttrFileAttached | kAttrLocal,
         "Test Sysop",
         "All",
         attach},
        {"file request",
         {"-dest", "2:5020/1", "-subj", "FILES", "/R"},
         kAttrFileRequest | kAttrLocal,
         "Test Sysop",
         "All",
         "FILES"},
        {"the AKA asked for",
         {"-dest", "2:5020/1", "-aka", "1"},
         kAttrLocal,
         "Test Sysop",
         "All",
         "",
         "\x01INTL 2:5020/1 2:280/999\r\x01MSGID: 2:280/999 "},
        {"an AKA not defined: the main one", {"-dest", "2:5020/1", "-aka", "7"}, kAttrLocal},
        {"an AKA out of range is ignored", {"-dest", "2:5020/1", "-aka", "40"}, kAttrLocal},
        {"a point",
         {"-dest", "2:5020/1.4"},
         kAttrLocal,
         "Test Sysop",
         "All",
         "",
         "\x01INTL 2:5020/1 2:5020/999\r\x01TOPT 4\r\x01MSGID: "},
        {"an unknown option is passed over",
         {"-zap", "-dest", "2:5020/1"},
         kAttrLocal,
         "Test Sysop",
         "All",
         "",
         "\x01INTL",
         "Illegal command line option: -zap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied for each row, so the single message found below is the one this
        // row posted.
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        std::vector<std::string> args = {textFile, "@netdir"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = post(args);
        // Stops the test here, since without a successful post there is no message for the checks
        // below to read.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(has(r.output, c.shown)) << r.output;
        const std::vector<WrittenMsg> found = written();
        ASSERT_EQ(found.size(), 1u) << r.output;
        const WrittenMsg& m = found[0];
        EXPECT_EQ(m.header.attribute, c.attribute);
        EXPECT_EQ(std::string(m.header.fromUserName), c.from);
        EXPECT_EQ(std::string(m.header.toUserName), c.to);
        // Without -subj the text file argument becomes the subject, as it was given: here the
        // whole path.
        EXPECT_EQ(std::string(m.header.subject), c.subject.empty() ? textFile : c.subject);
        EXPECT_EQ(m.header.destNet, 5020);
        EXPECT_EQ(m.header.destNode, 1);
        // rfind with position 0 can only match at the very start, so this asks whether the text
        // begins with the expected kludges, in that order.
        EXPECT_EQ(m.text.rfind(c.textStart, 0), 0u) << m.text;
        EXPECT_TRUE(m.text.ends_with("\x01PID: ") || has(m.text, "\r\x01PID: ")) << m.text;
        // Nothing may follow the posted lines, so a tear line or other trailer added to netmail
        // would fail here.
        EXPECT_TRUE(m.text.ends_with("Line one\rLine two\r")) << m.text;
    }
    // The FLAGS words of the switches, in one line.
    std::filesystem::remove_all(s.path("netmail"));
    std::filesystem::create_directory(s.path("netmail"));
    // The attributes in the table above cannot show /D, /E and /T, so the same attach is posted
    // again to look at the text, where they appear as words behind the FLAGS kludge.
    ASSERT_EQ(post({textFile, "@netdir", "-dest", "2:5020/1", "-subj", attach, "/F", "/E", "/T", "/D"}).exitCode, 0);
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined, the F of FLAGS would be read as part of the number. The C of CHRS below needs the
    // same split, while INTL, MSGID and PID do not.
    EXPECT_TRUE(has(written().at(0).text,
                    "\x01"
                    "FLAGS DIR KFS\r"))
        << written().at(0).text;
    std::filesystem::remove_all(s.path("netmail"));
    std::filesystem::create_directory(s.path("netmail"));
    // -kludge may be given more than once. The lines come out in the order given, each with its
    // own \x01 and CR, directly in front of the first line of the text.
    ASSERT_EQ(
        post({textFile, "@netdir", "-dest", "2:5020/1", "-kludge", "CHRS: LATIN-1 2", "-kludge", "X-ONE 1"}).exitCode,
        0);
    EXPECT_TRUE(has(written().at(0).text,
                    "\r\x01"
                    "CHRS: LATIN-1 2\r\x01X-ONE 1\rLine one\r"))
        << written().at(0).text;
}

TEST_F(PostTest, RefusedCommandLinesWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* shown;
    };
    // The exit codes fall into three groups. Too few arguments or "?" show the usage and return 0.
    // A command line that cannot be accepted returns 4: a bad or missing node, an unknown area or
    // switch, an option behind a switch. A file that cannot be used, or a missing -subj for /R,
    // returns 1. A directory is refused both as the text and as the attachment, and so is an empty
    // text file name.
    const Case cases[] = {
        {{}, 0, "Tolkit Post <file>|- <area tag> [options]"},
        {{"?"}, 0, "Tolkit Post <file>|- <area tag> [options]"},
        {{textFile}, 0, "Tolkit Post <file>|- <area tag> [options]"},
        {{textFile, "@netdir", "-dest", "280/464"}, 4, "Bad node number"},
        {{textFile, "@netdir", "-dest", "2:280/464x"}, 4, "Bad node number"},
        {{textFile, "@netdir"}, 4, "Destination node not defined"},
        {{textFile, "@netdir", "-dest", "2:5020/1", "/F", "-subj", "nothing.here"},
         4,
         "Switches should be last on command line"},
        {{textFile, "@netdir", "-dest", "2:5020/1", "-subj", "nothing.here", "/F"},
         1,
         "Can't locate file to be attached"},
        {{textFile, "@netdir", "-dest", "2:5020/1", "-subj", s.path("files"), "/F"},
         1,
         "Can't locate file to be attached"},
        {{textFile, "@netdir", "-dest", "2:5020/1", "/R"},
         1,
         "-Subj <file name> is required for file attaches and file requests"},
        {{s.path("missing.txt"), "@netdir", "-dest", "2:5020/1"}, 1, "Can't open text file: "},
        {{s.path("files"), "@netdir", "-dest", "2:5020/1"}, 1, "Can't open text file: "},
        {{"", "@netdir", "-dest", "2:5020/1"}, 1, "Can't open text file: "},
        {{textFile, "NO.SUCH.AREA"}, 4, "Bad or missing area tag"},
        {{textFile, "@netdir", "-dest", "2:5020/1", "/Q"}, 4, "Illegal switch: /Q"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The joined arguments name the row in a failure message, as these rows have no name of
        // their own.
        for (const std::string& a : c.args) shown += a + " ";
        const ProgramResult r = post(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.shown)) << shown << "\n" << r.output;
        // The directory is not emptied between rows: each one has to leave it empty, so a message
        // written by a refused post would fail its own row and those after it.
        EXPECT_TRUE(written().empty()) << shown;
    }
    // A path over the 71 characters of a subject is refused, not cut.
    const std::string deep = s.path("files/" + std::string(60, 'd'));
    std::filesystem::create_directories(deep);
    // The file has to exist, or the post would be refused for a missing attachment and not for the
    // length. dir.write takes a path relative to the directory, so the directory and its slash are
    // cut off the front.
    s.dir.write(deep.substr(s.dir.path().size() + 1) + "/Long.Name", "x");
    const ProgramResult r = post({textFile, "@netdir", "-dest", "2:5020/1", "-subj", deep + "/Long.Name", "/F"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "The path of the file to attach is longer than 71 characters")) << r.output;
    EXPECT_TRUE(written().empty());
}

TEST_F(PostTest, TextLimitsAndLineEnds) {
    // 64 KB messages: 65536 bytes less the 2048 kept free for reading and the 4096 kept for the export.
    constexpr size_t kLimit = 64 * 1024 - 2048 - 4096;
    struct Case {
        const char* name;
        std::string input;
        int exitCode;
        std::string body;  // what the message text holds behind its kludges
        const char* shown = "";
    };
    // The first text needs its length of 11 given, because a string made from the bare literal
    // would end at the NUL. Its CR LF and LF each become one CR, the NUL disappears between c and
    // d, and the lone LF at the end stays as an empty line. The text of exactly the limit has no
    // line end and gets none added.
    const Case cases[] = {
        {"line ends of all kinds and NUL bytes", std::string("a\r\nb\nc\0d\r\n\n", 11), 0, "a\rb\rcd\r\r",
         "1 NUL bytes of the text are left out"},
        {"an empty text", "", 0, ""},
        {"exactly the limit", std::string(kLimit, 'x'), 0, std::string(kLimit, 'x')},
        {"one byte more", std::string(kLimit + 1, 'x'), 1, "", "is longer than 59392 bytes"},
        {"a megabyte", std::string(1 << 20, 'y'), 1, "", "is longer than 59392 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        s.dir.write("input", c.input);
        // Each text goes in by file name and then by standard input, because the limit and the
        // line ends have to come out alike on both ways.
        for (const bool fromStdin : {false, true}) {
            const ProgramResult r = fromStdin ? postFrom(s.path("input"), {"-", "@netdir", "-dest", "2:5020/1"})
                                              : post({s.path("input"), "@netdir", "-dest", "2:5020/1"});
            EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
            EXPECT_TRUE(has(r.output, c.shown)) << r.output;
        }
        const std::vector<WrittenMsg> found = written();
        // A text over the limit is refused whole: neither of the two posts may leave a message cut
        // to the limit.
        if (c.exitCode != 0) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        // One message from the file and one from standard input, in that order, which the subject
        // check below relies on.
        ASSERT_EQ(found.size(), 2u);
        for (const WrittenMsg& m : found) EXPECT_EQ(bodyOf(m.text), c.body);
        // The second message came from standard input, so its default subject is the "-" that
        // stood in place of the file name.
        EXPECT_EQ(std::string(found[1].header.subject), "-");
    }
}

TEST_F(PostTest, NetmailGoesOutWithPackAndCrashmailTossesIt) {
    // A missing crashmail fails the test and does not skip it, so a machine without it cannot pass
    // by checking nothing.
    ASSERT_TRUE(std::filesystem::exists(kCrashmail)) << "crashmail is required (Debian package crashmail)";
    s.writeRules({"2:5020/1"});
    const ProgramResult r =
        post({textFile, "@netdir", "-dest", "2:5020/1", "-to", "Carl Crash", "-subj", "Posted netmail", "/P"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Post only leaves a file in the netmail directory; the packet for the link is made by Pack,
    // so the outbound can be read only after this run.
    const ProgramResult packed = s.pack();
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const std::string peer = s.path("peer/");
    // Exactly one packet: none would mean that Pack passed the message over, and -1 that
    // crashmail's toss failed.
    ASSERT_EQ(packetsTossedByCrashmail(s, peer), 1) << packed.output;
    const std::string headers = readFile(peer + "msg/NETMAIL.jhr");
    const std::string texts = readFile(peer + "msg/NETMAIL.jdt");
    // In a JAM base names, subject and MSGID are in the header file and the text is in the .jdt.
    // The address is looked for with a space behind it, the form it has in the MSGID.
    for (const char* expected : {"Carl Crash", "Test Sysop", "Posted netmail", "2:5020/999 "})
        EXPECT_TRUE(has(headers, expected)) << expected << "\n" << readFile(peer + "crashmail.log");
    EXPECT_TRUE(has(texts, "Line one\rLine two\r")) << texts;
    // The program name comes from the PID line, and either file of the base may hold it, so both
    // are searched.
    EXPECT_TRUE(has(headers, "Tolkit-W64") || has(texts, "Tolkit-W64")) << headers << texts;
    // A packet that was tossed says nothing of where its message went, so the bad area has to be
    // empty too.
    EXPECT_TRUE(readFile(peer + "msg/BAD.jdt").empty()) << readFile(peer + "crashmail.log");
}

}  // namespace

namespace {

// The netmail directory is not among these, as PostTest already follows a message from there to
// crashmail.
enum class PostedInto { jamArea, hudsonArea, hudsonNetmail };

// Posted into each kind of base, exported by the next Scan (and Pack for netmail), tossed by crashmail at the link:
// text, names, subject and our kludges arrive.
TEST(PostIntoBases, ScanExportsItAndCrashmailTossesIt) {
    ASSERT_TRUE(std::filesystem::exists(kCrashmail)) << "crashmail is required (Debian package crashmail)";
    struct Case {
        PostedInto into;
        const char* list;  // the scan list it is entered in
    };
    const Case cases[] = {{PostedInto::jamArea, "echomail.jam"},
                          {PostedInto::hudsonArea, "echomail.bbs"},
                          {PostedInto::hudsonNetmail, "netmail.bbs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        PackSystem s;
        // Both options are cleared before the configuration is written. The complement is computed
        // as an int, so the cast brings the mask back to 16 bits.
        s.config().mbOptions &= static_cast<uint16_t>(~(kMbScanAlways | kMbUpdateTextAfterScan));
        // Every netmail board is set to 3, so the post lands on board 3 whichever address it goes
        // out under, and the output expected below can name that board.
        for (auto& board : s.config().netmailBoard) board = 3;
        s.addNode(kLink, "PKTPW");
        // The echo area is also set up for the netmail row, on Hudson board 10, although that row
        // posts to @netm and leaves the area alone.
        AreaSetup area{.tag = "TEST.ECHO", .exports = {exportTo(kLink)}};
        if (c.into == PostedInto::jamArea)
            area.jam = s.path("msgbase/testecho");
        else
            area.board = 10;
        s.addArea(area);
        s.write();
        s.writeRules({"2:5020/1"});
        s.dir.write("text.txt", "Posted line one\nPosted line two\n");
        std::vector<std::string> args = {"Post", s.path("text.txt")};
        if (c.into == PostedInto::hudsonNetmail)
            args.insert(args.end(), {"@netm", "-dest", "2:5020/1", "-to", "Carl Crash"});
        else
            args.insert(args.end(), {"TEST.ECHO", "-to", "Echo Reader"});
        args.insert(args.end(), {"-subj", "Posted here", "-kludge", "CHRS: LATIN-1 2"});
        const ProgramResult posted = runProgram(s.system, "TolkitW64", args);
        ASSERT_EQ(posted.exitCode, 0) << posted.output;
        // Netmail shows no area tag, which is why two spaces stand before its "(Hudson board 3)".
        EXPECT_TRUE(has(posted.output, c.into == PostedInto::jamArea ? "Posting message in area TEST.ECHO (JAM base "
                                       : c.into == PostedInto::hudsonArea
                                           ? "Posting message in area TEST.ECHO (Hudson board 10)"
                                           : "Posting message in area  (Hudson board 3)"))
            << posted.output;
        // Post has to enter its message in the list that belongs to the kind of base: this is how
        // the next Scan learns of it.
        EXPECT_TRUE(s.exists(std::string("msgbase/") + c.list)) << posted.output;

        const ProgramResult scanned = runProgram(s.system, "TolvoW64", {"Scan"});
        ASSERT_EQ(scanned.exitCode, 0) << scanned.output;
        // Scan takes the list away once it has gone through it, so a second Scan would not find
        // the same entry again.
        EXPECT_FALSE(s.exists(std::string("msgbase/") + c.list)) << scanned.output;
        // For echomail Scan itself writes the packet. Netmail needs the extra Pack before there is
        // one in the outbound.
        if (c.into == PostedInto::hudsonNetmail) {
            const ProgramResult packed = s.pack();
            ASSERT_EQ(packed.exitCode, 0) << packed.output;
        }
        const std::string peer = s.path("peer/");
        ASSERT_EQ(packetsTossedByCrashmail(s, peer), 1) << scanned.output;
        const std::string peerArea = c.into == PostedInto::hudsonNetmail ? "NETMAIL" : "TEST.ECHO";
        const std::string headers = readFile(peer + "msg/" + peerArea + ".jhr");
        const std::string texts = readFile(peer + "msg/" + peerArea + ".jdt");
        const char* to = c.into == PostedInto::hudsonNetmail ? "Carl Crash" : "Echo Reader";
        // Which of these crashmail keeps in the header and which in the text is its own affair, so
        // either place will do.
        for (const char* expected : {to, "Test Sysop", "Posted here", "2:5020/999 ", "CHRS: LATIN-1 2", "Tolkit-W64"})
            EXPECT_TRUE(has(headers, expected) || has(texts, expected)) << expected << "\n"
                                                                        << readFile(peer + "crashmail.log");
        EXPECT_TRUE(has(texts, "Posted line one\rPosted line two\r")) << texts;
        EXPECT_TRUE(readFile(peer + "msg/BAD.jdt").empty()) << readFile(peer + "crashmail.log");
    }
}

}  // namespace

namespace {

// The number of each value is what SCOPED_TRACE shows for a sweep, so 0 in a failure stands for
// the netmail directory and 3 for Hudson netmail.
enum class KilledInto { netmailDirectory, jamArea, hudsonArea, hudsonNetmail };

// Gives the MSGID with its label up to the end of its line, or an empty string when the text has
// none. Without a line end the length computed from npos is far too large, which substr cuts to
// the end of the text.
std::string msgIdOf(const std::string& text) {
    const size_t at = text.find("MSGID: ");
    return at == std::string::npos ? "" : text.substr(at, text.find_first_of("\r\n", at) - at);
}

// A Post killed at each counted file operation (or, into a Hudson board, one whose operation there fails), then
// posted again: the destination holds one or two whole messages with MSGIDs of their own, and the next Scan sends
// each of them once. A Hudson base also reads whole byte by byte, and its scan list names no message twice that Scan
// would send twice.
TEST(PostKilled, LeavesWholeMessagesOrNoneAndScanSendsEachOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    enum class Fault { kill, fail };
    struct Sweep {
        KilledInto into;
        Fault fault;
    };
    // The order matters: the failing sweep takes its length from the killing sweep right before
    // it. Put first, it would find lastKillPoint at 0 and run no round at all.
    const Sweep sweeps[] = {{KilledInto::netmailDirectory, Fault::kill},
                            {KilledInto::jamArea, Fault::kill},
                            {KilledInto::hudsonArea, Fault::kill},
                            {KilledInto::hudsonNetmail, Fault::kill},
                            {KilledInto::hudsonArea, Fault::fail}};
    int lastKillPoint = 0;  // of the sweep before: a failure sweep goes over the same operations
    for (const auto& [into, how] : sweeps) {
        SCOPED_TRACE(std::to_string(static_cast<int>(into)) + (how == Fault::kill ? " kill" : " fail"));
        bool finishedUnhit = false;
        int kills = 0;
        // 200 is only a ceiling for a killing sweep, which normally ends at the first Post that
        // runs through. Reaching the ceiling fails the finishedUnhit check below.
        const int last = how == Fault::kill ? 200 : lastKillPoint;
        for (int at = 1; at <= last && !finishedUnhit; ++at) {
            SCOPED_TRACE("fault at operation " + std::to_string(at));
            // Ends up as the first point that hit nothing. If a Post made 30 counted operations,
            // round 31 would run through and the failing sweep would cover 1 to 31.
            if (how == Fault::kill) lastKillPoint = at;
            // A new system for each point, so that what one killed Post left behind cannot
            // influence the next round.
            PackSystem s;
            s.config().mbOptions &= static_cast<uint16_t>(~(kMbScanAlways | kMbUpdateTextAfterScan));
            s.addNode(kLink, "PKTPW");
            for (auto& board : s.config().netmailBoard) board = 3;
            AreaSetup area{.tag = "TEST.ECHO", .exports = {exportTo(kLink)}};
            const bool hudson = into == KilledInto::hudsonArea || into == KilledInto::hudsonNetmail;
            if (hudson)
                area.board = 10;
            else
                area.jam = s.path("msgbase/testecho");
            s.addArea(area);
            s.write();
            s.writeRules({"2:5020/1"});
            s.dir.write("text.txt", "Line one\nLine two\n");
            const std::vector<std::string> args =
                into == KilledInto::netmailDirectory
                    ? std::vector<std::string>{"Post", s.path("text.txt"), "@netdir", "-dest", "2:5020/1"}
                : into == KilledInto::hudsonNetmail
                    ? std::vector<std::string>{"Post", s.path("text.txt"), "@netm", "-dest", "2:5020/1"}
                    : std::vector<std::string>{"Post", s.path("text.txt"), "TEST.ECHO"};
            int code = 0;
            {
                const std::string point = std::to_string(at);
                // The fault lasts only for this block, so the second Post, Scan and Pack run
                // without it. At point 5 the settings are "kill:5" or "fail:5-5", the latter with
                // both ends equal so that one operation alone fails.
                FaultEnvironment fault(how == Fault::kill ? "kill:" + point : "fail:" + point + "-" + point);
                code = runProgram(s.system, "TolkitW64", args).exitCode;
            }
            // A failed operation may end Post with an error or be something it can do without, so
            // both outcomes are accepted here and only the errors are counted.
            if (how == Fault::fail) {
                ASSERT_NE(code, 128 + SIGKILL);
                if (code != 0) ++kills;
            } else {
                // Exit code 0 means that the point lies behind the last operation. The rest of the
                // round is still checked, with two complete posts in the destination.
                finishedUnhit = code == 0;
                if (!finishedUnhit) {
                    // A killed program is reported as 128 plus the signal, here 137. Another
                    // nonzero code would mean that Post failed by itself and not through the kill.
                    ASSERT_EQ(code, 128 + SIGKILL);
                    ++kills;
                }
            }
            // The second Post has to cope with whatever the first left, without any help in
            // between.
            const ProgramResult again = runProgram(s.system, "TolkitW64", args);
            ASSERT_EQ(again.exitCode, 0) << again.output;

            // What the destination holds, and for a base what the next Scan sends of it.
            std::vector<std::string> texts;
            if (into == KilledInto::netmailDirectory) {
                for (const WrittenMsg& m : writtenNetmail(s.path("netmail/"))) texts.push_back(m.text);
            } else {
                // A JAM message is one of the base once the index has it: a header a stop left behind it is none.
                size_t stored = readFile(s.path("msgbase/testecho.jdx")).size() / 8;
                // The JAM count comes from the index, which has 8 bytes per message: 16 bytes are
                // two messages. For a Hudson base it is replaced by the number of messages read
                // from the raw files.
                if (hudson) {
                    ASSERT_EQ(hudsonBaseFault(s.path("msgbase")), "");
                    bool inStep = false;
                    stored = readRawHudsonBase(s.path("msgbase"), inStep).size();
                    // The second Post must have settled the journal of the first, whether by
                    // undoing or by completing what it describes.
                    EXPECT_FALSE(s.exists("msgbase/" + std::string(kHudsonToolJournalName)));
                }
                const ProgramResult scanned = runProgram(s.system, "TolvoW64", {"Scan"});
                ASSERT_EQ(scanned.exitCode, 0) << scanned.output;
                if (into == KilledInto::hudsonNetmail) {
                    const ProgramResult packed = s.pack();
                    ASSERT_EQ(packed.exitCode, 0) << packed.output;
                }
                for (const StoredMessage& m : s.outboundPackets()) texts.push_back(m.text);
                // As many sent as stored: fewer would be a message missing from the scan list,
                // more would be one listed twice.
                EXPECT_EQ(texts.size(), stored) << scanned.output;
            }
            // One message when the first Post was stopped before its message counted, two when it
            // had got that far. None would mean that the second post was lost.
            ASSERT_TRUE(texts.size() == 1 || texts.size() == 2) << texts.size();
            for (const std::string& text : texts) EXPECT_TRUE(has(text, "Line one\rLine two\r")) << text;
            if (texts.size() == 2 && !msgIdOf(texts[0]).empty()) {  // JAM keeps it in the header
                EXPECT_NE(msgIdOf(texts[0]), msgIdOf(texts[1])) << "a MSGID given out twice";
            }
        }
        EXPECT_TRUE(finishedUnhit || how == Fault::fail) << "the sweep never got past the last operation";
        // Guards against a hook that never fires, with which the sweep would pass without having
        // tested an interrupted Post.
        EXPECT_GE(kills, 3);
    }
}

// Maint and Sort read the Hudson base themselves: a Post killed inside its append is undone before they do, so
// they work on the base as it was and leave it whole, with nothing listed for Scan.
TEST(PostKilled, InsideAHudsonAppendIsUndoneBeforeMaintOrSort) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    for (const char* command : {"Maint", "Sort"}) {
        SCOPED_TRACE(command);
        // Turns true at the first point where the append is half done. The loop stops there, so
        // Maint and Sort are each run once, on that state.
        bool inside = false;
        for (int at = 1; at <= 100 && !inside; ++at) {
            PackSystem s;
            s.addArea({.tag = "TEST.ECHO", .board = 10});
            s.write();
            s.dir.write("text.txt", "Line one\n");
            const std::vector<std::string> post = {"Post", s.path("text.txt"), "TEST.ECHO"};
            int code = 0;
            {
                FaultEnvironment fault("kill:" + std::to_string(at));
                code = runProgram(s.system, "TolkitW64", post).exitCode;
            }
            // The sweep moves forward one operation at a time, so a Post that completes here would
            // mean the half-written state was never met.
            ASSERT_NE(code, 0) << "the Post got through before its header reached msghdr.bbs";
            // The point sought: the journal is there and the header already in the file.
            inside = s.exists("msgbase/" + std::string(kHudsonToolJournalName)) &&
                     readFile(s.path("msgbase/msghdr.bbs")).size() == sizeof(HudsonHeader);
            // Other stopping points are covered by the sweep above; here they only lead on to the
            // next one, with a new system.
            if (!inside) continue;
            const ProgramResult ran = runProgram(s.system, "TolkitW64", {command});
            ASSERT_EQ(ran.exitCode, 0) << ran.output;
            EXPECT_FALSE(s.exists("msgbase/" + std::string(kHudsonToolJournalName))) << ran.output;
            // The base was empty before the Post, so undoing the append has to bring the header
            // file back to no bytes at all, from the one header it held.
            EXPECT_EQ(readFile(s.path("msgbase/msghdr.bbs")).size(), 0u) << ran.output;
            EXPECT_EQ(readFile(s.path("msgbase/echomail.bbs")), "") << ran.output;
            EXPECT_EQ(hudsonBaseFault(s.path("msgbase")), "") << ran.output;
        }
        // Without this the test would pass unnoticed if no point up to 100 had matched.
        EXPECT_TRUE(inside);
    }
}

// Posts into a Hudson board killed at wall-clock moments, each followed by one that runs through: after each pair
// the base reads whole, and at the end Scan sends every stored message once, with MSGIDs of their own.
TEST(PostKilled, AtMomentsIntoHudsonEachMessageIsWholeAndSentOnce) {
    constexpr int kRounds = 24;
    std::mt19937 random(crashSeed(2027));
    PackSystem s;
    s.config().mbOptions &= static_cast<uint16_t>(~(kMbScanAlways | kMbUpdateTextAfterScan));
    s.addNode(kLink, "PKTPW");
    s.addArea({.tag = "TEST.ECHO", .board = 10, .exports = {exportTo(kLink)}});
    s.write();
    std::string text;
    // 200 lines of 60 bytes make 12000 bytes, far below the limit for a text but enough for dozens
    // of Hudson text records, so a kill has many writes to fall between.
    for (int line = 0; line < 200; ++line) text += "A line of the posted text, long enough to take some records\n";
    s.dir.write("text.txt", text);
    // The moments spread over what one Post takes here, most of it starting the program.
    const auto first = std::chrono::steady_clock::now();
    // This post is never killed. It gives the time to spread the kills over and also counts as the
    // first completed message.
    ASSERT_EQ(runProgram(s.system, "TolkitW64", {"Post", s.path("text.txt"), "TEST.ECHO"}).exitCode, 0);
    const long took = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - first).count());
    std::uniform_int_distribution<long> moment(0, took);
    int completed = 1;
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The program is started directly and not through runProgram, which is given the system,
        // so it has to find its directory by the environment. The variable is removed again once
        // the child has its copy.
        setenv("TOLVO", s.path("").c_str(), 1);
        // exec lets Post take over the process id of the shell, so the signal sent to run.pid
        // reaches Post itself and not a shell waiting for it.
        const StartedProgram run = startProgram({"sh", "-c", "exec \"$0\" Post \"$1\" TEST.ECHO >/dev/null 2>&1",
                                                 programPath("TolkitW64"), s.path("text.txt")});
        unsetenv("TOLVO");
        ASSERT_TRUE(run.running());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(run.pid, SIGKILL);
        // The wait comes after the kill, so the process id still belongs to this child even if it
        // had already finished; the signal then does nothing and the status is 0.
        const int status = waitProgram(run).status;
        if (status == 0) ++completed;
        if (status == 128 + SIGKILL) ++kills;
        // Each round ends with a post that runs through, which has to clear up after the killed
        // one before the base is read.
        const ProgramResult again = runProgram(s.system, "TolkitW64", {"Post", s.path("text.txt"), "TEST.ECHO"});
        ASSERT_EQ(again.exitCode, 0) << again.output;
        ++completed;
        ASSERT_EQ(hudsonBaseFault(s.path("msgbase")), "");
    }
    bool inStep = false;
    const size_t stored = readRawHudsonBase(s.path("msgbase"), inStep).size();
    // A Post killed after its commit has its message; one killed before has none.
    EXPECT_GE(stored, static_cast<size_t>(completed));
    // A killed Post may or may not have its message, so the count has a range. With 20 kills and 4
    // posts that were quicker, completed is 1 + 4 + 24 = 29, and between 29 and 49 messages may be
    // stored.
    EXPECT_LE(stored, static_cast<size_t>(completed + kills));
    const ProgramResult scanned = runProgram(s.system, "TolvoW64", {"Scan"});
    ASSERT_EQ(scanned.exitCode, 0) << scanned.output;
    std::set<std::string> msgIds;
    size_t sent = 0;
    for (const StoredMessage& m : s.outboundPackets()) {
        ++sent;
        EXPECT_TRUE(has(m.text, "A line of the posted text")) << m.text;
        // insert reports false for a value already in the set. A message without MSGID gives an
        // empty string, so two of those would be caught as well.
        EXPECT_TRUE(msgIds.insert(msgIdOf(m.text)).second) << "a MSGID given out twice";
    }
    EXPECT_EQ(sent, stored) << scanned.output;
    // If each Post had finished before its signal, the rounds would have shown nothing about
    // interruption.
    EXPECT_GE(kills, 1);
}

// A toss into a Hudson board (its sharing-mode merge among its steps) or a JAM base killed at each counted
// operation, then a Post into that area: the toss's recovery goes by the sizes it recorded (a Hudson merge cut short
// merged again behind a message appended since), so the Post waits for it, and the message posted after the
// recovery goes out once with no tossed message lost or doubled.
TEST(PostAfterAKilledToss, WaitsForTheRecoveryAndLosesNothing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    constexpr int kTossed = 3;
    const auto tossedText = [](int n) { return "tossed " + std::to_string(n) + " text"; };
    for (const bool hudson : {true, false}) {
        SCOPED_TRACE(hudson ? "Hudson board" : "JAM base");
        int killed = 0;
        // The counters show at the end that the sweep met both sides: refused counts posts held
        // back by leftovers, leftNothing the kills that left none.
        int refused = 0;
        int leftNothing = 0;
        for (int at = 1; at < 1000; ++at) {
            SCOPED_TRACE("toss killed at operation " + std::to_string(at));
            PackSystem s;
            s.config().mbOptions &= static_cast<uint16_t>(~(kMbScanAlways | kMbUpdateTextAfterScan));
            s.addNode(kLinkA);
            s.addNode(kLinkB);
            AreaSetup area{.tag = "THE.ECHO", .exports = {exportTo(kLinkA), exportTo(kLinkB)}};
            if (hudson)
                area.board = 10;
            else
                area.jam = s.path("msgbase/theecho");
            s.addArea(area);
            s.write();
            s.dir.write("text.txt", "posted text\n");
            std::vector<PackedMessageSample> messages;
            for (int n = 0; n < kTossed; ++n) messages.push_back(echoMessage("THE.ECHO", tossedText(n), kLinkA));
            // The packet comes from link A, so its messages go on to link B alone, while a local
            // post goes to both. The counts of 1 and 2 below follow from this.
            s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs), messages);
            int code = 0;
            {
                FaultEnvironment fault("kill:" + std::to_string(at));
                code = s.toss().exitCode;
            }
            if (code != 128 + SIGKILL) {
                ASSERT_EQ(code, 0);
                break;  // the toss ran through: every point is swept
            }
            ++killed;
            // A kill that left no work behind is like no toss at all: one of them is enough.
            const bool left = s.exists("tolvo.jnl") ||
                              (hudson && (s.exists("msgbase/msghdr.tlv") || s.exists("msgbase/msgmerge.tlv")));
            // leftNothing goes up only when nothing was left, because && stops at the first false
            // part. The first such kill is tested in full and later ones are skipped to save time.
            if (!left && leftNothing++ > 0) continue;
            const std::vector<std::string> post = {"Post", s.path("text.txt"), "THE.ECHO"};
            const ProgramResult early = runProgram(s.system, "TolkitW64", post);
            const bool waited = early.exitCode != 0;
            // Compared both ways: Post has to refuse when leftovers exist, and must not refuse
            // when there are none.
            EXPECT_EQ(waited, left) << early.output;
            if (waited) {
                ++refused;
                EXPECT_EQ(early.exitCode, 1) << early.output;
                EXPECT_TRUE(has(early.output, "is left by an interrupted TolvoW64 run: run TolvoW64 first, then Post"))
                    << early.output;
            }
            // This toss first recovers what the killed one began and then takes up what may still
            // be in the inbound.
            const ProgramResult recovered = s.toss();
            ASSERT_EQ(recovered.exitCode, 0) << recovered.output;
            // Posted again only if the first attempt was refused. Otherwise its message is already
            // in the area, and a second one would break the count of 1 below.
            if (waited) {
                ASSERT_EQ(runProgram(s.system, "TolkitW64", post).exitCode, 0);
            }
            ASSERT_EQ(runProgram(s.system, "TolvoW64", {"Scan"}).exitCode, 0);

            // Each text in the area, and in what went out (the tossed ones to the other link, the post to both).
            const auto count = [](const std::vector<StoredMessage>& in, const std::string& text) {
                // Counts the messages that contain the text, not the places it occurs in, so a
                // doubled message shows up as 2.
                return std::count_if(in.begin(), in.end(), [&](const StoredMessage& m) { return has(m.text, text); });
            };
            const std::vector<StoredMessage> stored = hudson ? s.hudson(10) : s.jam(s.path("msgbase/theecho"));
            const std::vector<StoredMessage> sent = s.outboundPackets();
            EXPECT_EQ(count(stored, "posted text\r"), 1);
            // One copy for each of the two links. Each tossed text below has to go out once, as
            // the link it came from does not get it back.
            EXPECT_EQ(count(sent, "posted text\r"), 2);
            for (int n = 0; n < kTossed; ++n) {
                EXPECT_EQ(count(stored, tossedText(n)), 1) << tossedText(n);
                EXPECT_EQ(count(sent, tossedText(n)), 1) << tossedText(n);
            }
            // Stops at the first point that fails, since the points after it would mostly repeat
            // the same failure.
            if (::testing::Test::HasFailure()) return;
        }
        // Both counts make sure that the sweep did meet interrupted tosses, and that at least one
        // of them held Post back.
        EXPECT_GT(killed, 5);
        EXPECT_GT(refused, 0);
    }
}

}  // namespace

namespace {

// Echomail posts: what a netmail option does there, standard input into JAM, the AKA chosen, a special board, and a
// Hudson base at its highest message number.
class PostEchomailTest : public ::testing::Test {
protected:
    PackSystem s;
    std::string jamBase;

    void SetUp() override {
        s.config().akaList[1].address = {2, 280, 999, 0};
        // The JAM base is given as a path without extension, which the helpers that read the base
        // take in the same form.
        jamBase = s.path("msgbase/jamecho");
        s.addArea({.tag = "JAM.ECHO", .jam = jamBase});
        s.addArea({.tag = "HUD.ECHO", .board = 10});
        s.write();
        s.dir.write("input", "From standard input\n");
    }
    ProgramResult post(const std::string& input, std::vector<std::string> args) const {
        args.insert(args.begin(), "Post");
        // Standard input is connected in every call, also where the text comes from a named file;
        // Post reads it only when the argument is "-".
        return runProgramUnder({"sh", "-c", "exec \"$0\" \"$@\" < '" + input + "'"}, s.system, "TolkitW64", args);
    }
};

TEST_F(PostEchomailTest, StandardInputIntoJamWithANetmailOption) {
    // For an echomail area -dest is no option, so Post reports it and goes on. Its value is then
    // read as an argument of its own and reported too, hence the two lines expected below.
    const ProgramResult r = post(s.path("input"), {"-", "JAM.ECHO", "-dest", "2:5020/1", "-to", "Readers", "/P"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Illegal command line option: -dest")) << r.output;
    EXPECT_TRUE(has(r.output, "Illegal command line option: 2:5020/1")) << r.output;
    EXPECT_TRUE(has(r.output, "Posting message in area JAM.ECHO (JAM base ")) << r.output;
    const std::string list = readFile(s.path("msgbase/echomail.jam"));
    // One line for each message in the list, so one post must have added exactly one.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    const std::vector<StoredMessage> stored = s.jam(jamBase);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].to, "Readers");
    EXPECT_EQ(stored[0].from, "Test Sysop");
    EXPECT_EQ(stored[0].subject, "-");
    EXPECT_EQ(stored[0].origin, (FtnAddress{2, 5020, 999, 0}));
    EXPECT_TRUE(stored[0].destination.zone == 0) << "echomail has no destination";
    EXPECT_TRUE(has(stored[0].text, "From standard input\r"));
}

TEST_F(PostEchomailTest, HudsonBoardsAkaAndTheHighestNumber) {
    ProgramResult r = post(s.path("input"), {s.path("input"), "HUD.ECHO", "-aka", "1", "/P", "/C"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Posting message in area HUD.ECHO (Hudson board 10)")) << r.output;
    // @bad stands for the board of bad messages, which has no tag, so the output shows an empty
    // area name and board 1.
    r = post(s.path("input"), {s.path("input"), "@bad"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Posting message in area  (Hudson board 1)")) << r.output;
    const std::vector<StoredMessage> stored = s.hudson(10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(has(stored[0].text, "\x01MSGID: 2:280/999 ")) << stored[0].text;
    HudsonHeader header{};
    const std::string firstHeader = readFile(s.path("msgbase/msghdr.bbs")).substr(0, sizeof header);
    // Has to hold before the memcpy, which would otherwise read beyond a shorter string.
    ASSERT_EQ(firstHeader.size(), sizeof header);
    std::memcpy(&header, firstHeader.data(), sizeof header);
    // /P gives the private bit, while /C leaves no mark on an echomail message. The other two bits
    // mark it as written here and still to be exported.
    EXPECT_EQ(header.msgAttr, kHudsonPrivate | kHudsonLocal | kHudsonUnmovedEchomail);
    EXPECT_EQ(s.hudson(kTestBadBoard).size(), 1u);
    // Each entry of this list takes two bytes, so four bytes are the two posts.
    EXPECT_EQ(readFile(s.path("msgbase/echomail.bbs")).size(), 4u) << "both listed for Scan";

    // The highest message number is taken: nothing is written.
    std::string info = readFile(s.path("msgbase/msginfo.bbs"));
    ASSERT_GE(info.size(), 4u);
    info[2] = '\xff';  // HighMsg 32767
    info[3] = '\x7f';
    s.dir.write("msgbase/msginfo.bbs", info);
    // Kept to compare the whole file after the refused post: a header added, or an old one
    // changed, would both show.
    const std::string headers = readFile(s.path("msgbase/msghdr.bbs"));
    r = post(s.path("input"), {s.path("input"), "HUD.ECHO"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Highest allowed message number has been reached")) << r.output;
    EXPECT_EQ(readFile(s.path("msgbase/msghdr.bbs")), headers);
    EXPECT_EQ(readFile(s.path("msgbase/echomail.bbs")).size(), 4u);
}

}  // namespace

namespace {

// What an interrupted TolvoW64 run left holds back a Post into the bases its recovery goes by: its journals for
// every base, sharing mode's set of new messages or a merge journal for the Hudson base only. A new .MSG file in the
// netmail directory still goes.
TEST_F(PostEchomailTest, LeftoversOfATossHoldBackPostsIntoTheirBases) {
    enum class Outcome { refused, posted };
    struct Case {
        const char* leftover;
        std::vector<std::string> args;  // behind "input"
        Outcome outcome;
    };
    // The rows pair a leftover with a base. The tolvo files hold back Hudson and JAM alike, the
    // .tlv files Hudson only, netmail boards included. The upper case row shows that the spelling
    // of the name makes no difference.
    const Case cases[] = {
        {"tolvo.jnl", {"HUD.ECHO"}, Outcome::refused},
        {"tolvo.scj", {"JAM.ECHO"}, Outcome::refused},
        {"msgbase/MSGHDR.TLV", {"HUD.ECHO"}, Outcome::refused},
        {"msgbase/msgmerge.tlv", {"@netm", "-dest", "2:5020/1"}, Outcome::refused},
        {"msgbase/msghdr.tlv", {"JAM.ECHO"}, Outcome::posted},
        {"tolvo.jnl", {"@netdir", "-dest", "2:5020/1"}, Outcome::posted},
    };
    for (auto& board : s.config().netmailBoard) board = 3;
    // SetUp has already written the configuration, so it is written again for the netmail boards
    // to take effect.
    s.write();
    // Adds up the messages of all three destinations, so a message that went into the wrong one
    // would not be missed.
    const auto held = [this] {
        return s.hudson().size() + s.jam(jamBase).size() + writtenNetmail(s.path("netmail/")).size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leftover) + " " + c.args[0]);
        // The leftover is an empty file: its presence alone has to hold Post back, whatever is in
        // it.
        s.dir.write(c.leftover, "");
        std::vector<std::string> args = {s.path("input")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const size_t before = held();
        const ProgramResult r = post(s.path("input"), args);
        const size_t after = held();
        const bool posted = c.outcome == Outcome::posted;
        EXPECT_EQ(r.exitCode, posted ? 0 : 1) << r.output;
        EXPECT_EQ(has(r.output, "is left by an interrupted TolvoW64 run: run TolvoW64 first, then Post"), !posted)
            << r.output;
        EXPECT_EQ(after, before + (posted ? 1 : 0));
        // Removed before the next row, or its refusal could come from this leftover and not from
        // its own.
        std::filesystem::remove(s.path(c.leftover));
    }
}

// A scan list another program wrote in upper case is the one Post adds to: a second spelling would never be read.
TEST_F(PostEchomailTest, ScanListsInAnotherSpellingAreAddedTo) {
    s.dir.write("msgbase/ECHOMAIL.JAM", "/elsewhere/base 7\r\n");
    // The length is given because the second byte is NUL. The two bytes are one entry, 5 with the
    // low byte first.
    s.dir.write("msgbase/EchoMail.BBS", std::string("\x05\x00", 2));
    ASSERT_EQ(post(s.path("input"), {"-", "JAM.ECHO"}).exitCode, 0);
    ASSERT_EQ(post(s.path("input"), {"-", "HUD.ECHO"}).exitCode, 0);
    EXPECT_FALSE(s.exists("msgbase/echomail.jam"));
    EXPECT_FALSE(s.exists("msgbase/echomail.bbs"));
    const std::string list = readFile(s.path("msgbase/ECHOMAIL.JAM"));
    EXPECT_TRUE(list.starts_with("/elsewhere/base 7\r\n") && list.ends_with("jamecho 1\r\n")) << list;
    // The old entry stays in front and the new one behind it is 0: the list names the place of the
    // header in the base, counted from zero, and this is the first message there.
    EXPECT_EQ(readFile(s.path("msgbase/EchoMail.BBS")), std::string("\x05\x00\x00\x00", 4));
}

}  // namespace
