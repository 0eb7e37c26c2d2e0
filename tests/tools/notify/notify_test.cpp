// TolkitW64 Notify on a real system directory: which nodes the masks and switches choose, the two reports' texts
// from the node's settings and areas, paging of long lists, the .MSG files the netmail writer leaves, and the
// reports going out with the next Pack.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_hook.h"
#include "platform/process.h"
#include "support/fault_environment.h"
#include "tools/netmail/written_netmail.h"
#include "tosser/pack/pack_system.h"
#include "tosser/timed_kill.h"

namespace {

// Runs the real Notify as its own process on a system built in a scratch directory and judges it
// by the .MSG files it leaves. A test changes nodes, areas and configuration in memory, puts them
// on disk with write(), starts the program and reads the netmail directory back through
// writtenNetmail(). Tests that kill a run start Notify again with the same command line and hand
// the result to expectReportsOnce(), which counts pages and area lines per node and report. The
// journal tolvo.ntj links the two runs, so none may be left over from an earlier round.
const FtnAddress kNotified{2, 280, 5, 0};
const FtnAddress kQuiet{2, 280, 6, 0};  // "Notify" not set
const FtnAddress kNotifiedPoint{2, 280, 6, 1};
const FtnAddress kOtherNet{2, 281, 1, 0};
// Bits of a mask: a node is shown the areas of the groups in its own mask. Group C is given to no
// node here, so an area in it must not show up in a report.
constexpr uint32_t kGroupA = 1, kGroupB = 2, kGroupC = 4;

class NotifyTest : public ::testing::Test {
protected:
    PackSystem s;

    // The order of adding matters: tests use s.nodes[0] for kNotified and expect the reports in
    // this order. Nothing is on disk yet, so a test can still change the records before its own
    // write().
    void SetUp() override {
        s.addNode(kNotified).options |= kNodeNotify;
        s.addNode(kQuiet);
        s.addNode(kNotifiedPoint).options |= kNodeNotify;
        s.addNode(kOtherNet).options |= kNodeNotify;
        for (NodeRecord& node : s.nodes) node.groupMask = kGroupA;
    }
    ProgramResult notify(std::vector<std::string> args) const {
        args.insert(args.begin(), "Notify");
        return runProgram(s.system, "TolkitW64", args);
    }
    // The addresses named in the reports written, in the order of the files.
    std::vector<std::string> reportedNodes() const {
        std::vector<std::string> nodes;
        for (const WrittenMsg& m : writtenNetmail(s.path("netmail/"))) {
            const std::string& text = m.text;
            const size_t open = text.find(" (");
            nodes.push_back(text.substr(open + 2, text.find(')', open) - open - 2));
        }
        return nodes;
    }
};

TEST_F(NotifyTest, MasksAndSwitchesChooseTheNodes) {
    s.write();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> nodes;
        const char* shown = "";
    };
    const Case cases[] = {
        {{}, 0, {}, "Nothing to do!"},
        {{"2:280/5"}, 0, {}, "Nothing to do!"},
        {{"/N"}, 0, {"2:280/5", "2:280/6.1", "2:281/1"}, "Sending node status message to node 2:280/5"},
        {{"2:280/5", "/N"}, 0, {"2:280/5"}},  // no point rule: not 2:280/5.x
        {{"2:280/6", "/N"}, 0, {"2:280/6"}},  // named without wildcard: "Notify" does not matter
        {{"2:280/*", "/A"}, 0, {"2:280/5", "2:280/6.1"}, "Sending area status message to node 2:280/6.1"},
        {{"2:280/5", "6", ".1", "/N"}, 0, {"2:280/5", "2:280/6", "2:280/6.1"}},
        {{"2:280/5.*", "/N"}, 0, {"2:280/5"}},
        {{"2:28?/1", "/N"}, 0, {"2:281/1"}},
        {{"2:280/5", "/A", "/N"}, 0, {"2:280/5", "2:280/5"}},
        {{"2:280/5*6", "/N"}, 4, {}, "Asterisk only allowed as last character of node number"},
        {{"5", "/N"}, 4, {}, "Bad node on command line"},
        {{"281/1", "/N"}, 4, {}, "Bad node on command line"},
        {{"2:280/5", "/X"}, 4, {}, "Illegal switch: /X"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        const ProgramResult r = notify(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.output;
        EXPECT_EQ(reportedNodes(), c.nodes) << shown << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.shown)) << shown << "\n" << r.output;
    }
}

// Without tolvo.nod there is nobody to send to: said, and no configuration file made.
TEST_F(NotifyTest, ASystemWithoutNodesIsToldSoAndNoNodeFileIsMade) {
    s.write();
    std::filesystem::remove(s.path("tolvo.nod"));
    const ProgramResult r = notify({"/N", "/A"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "There are no nodes defined")) << r.output;
    EXPECT_FALSE(s.exists("tolvo.nod"));
    EXPECT_FALSE(s.exists("tolvo.ntj"));
    EXPECT_TRUE(s.filesIn("netmail").empty());
}

TEST_F(NotifyTest, ReportsShowTheNodesSettingsAndAreas) {
    NodeRecord& node = s.nodes[0];
    node.groupMask = kGroupA | kGroupB;
    node.options |= kNodeAllowRescan | kNodeTinySeenBy;
    node.outStatus = kOutStatusCrashDirect;
    node.archiver = 1;  // ZIP
    node.sysopName.set("Ann Node");
    // Entry 1 is the command of archiver 1. The report drops the path and keeps the switches:
    // PKZIP.EXE -a.
    std::strcpy(s.config().arcCmd[1], "C:\\UTIL\\PKZIP.EXE -a");
    std::strcpy(s.config().groupNames[0], "Fidonet areas");
    // An AKA in the node's own net: it becomes the sender in the INTL and MSGID lines, while the
    // area list goes on showing 2:5020/999 for the areas.
    s.config().akaList[1].address = {2, 280, 999, 0};
    // Longer than the tag column of the area report, where comments start behind 28 characters, so
    // its comment moves to an indented line of its own.
    const std::string longTag = "A.TAG.OF.THIRTY.CHARACTERS.XY";
    // READ.ONLY, IN.B and BOTH must be in both reports. LOCKED, IN.C, LOCAL and INACTIVE must be
    // in neither, each for a different reason: the locked export, a group the node is not in, the
    // local flag, and a missing active flag. The long tag is exported to nobody and so shows only
    // in the area report, without a mark.
    s.addArea({.tag = "READ.ONLY", .exports = {exportTo(kNotified, kExportReadOnly)}, .comment = "ro"});
    s.addArea({.tag = "LOCKED", .exports = {exportTo(kNotified, kExportLocked)}, .comment = "never shown"});
    s.addArea({.tag = "IN.B",
               .exports = {exportTo(kQuiet), exportTo(kNotified, kExportWriteOnly)},
               .comment = "group B",
               .groupMask = kGroupB});
    s.addArea({.tag = "IN.C", .exports = {exportTo(kNotified)}, .comment = "not its group", .groupMask = kGroupC});
    s.addArea({.tag = "LOCAL", .exports = {exportTo(kNotified)}, .options = kAreaActive | kAreaLocal});
    s.addArea({.tag = "INACTIVE", .exports = {exportTo(kNotified)}, .options = 0});
    s.addArea({.tag = longTag, .comment = "offered, not connected"});
    s.addArea({.tag = "BOTH", .exports = {exportTo(kNotified)}, .comment = "rw"});
    for (AreaSetup& area : s.areas)
        if (area.groupMask == 0) area.groupMask = kGroupA;
    s.write();

    const ProgramResult r = notify({"2:280/5", "/N", "/A"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<WrittenMsg> written = writtenNetmail(s.path("netmail/"));
    ASSERT_EQ(written.size(), 2u) << r.output;
    const WrittenMsg& nodeReport = written[0];
    EXPECT_EQ(std::string(nodeReport.header.subject), "Tolvo node status report");
    EXPECT_EQ(std::string(nodeReport.header.toUserName), "Ann Node");
    EXPECT_EQ(std::string(nodeReport.header.fromUserName), "Test Sysop");
    // Crash is the bit 0x0002 in it. Direct appears as the FLAGS DIR line at the start of the
    // text.
    EXPECT_EQ(nodeReport.header.attribute, 0x0183);  // Crash/Direct
    // rfind() with position 0 tests the beginning alone, as what follows the address in the MSGID
    // line is not known in advance. The literal is split after "\x01" because F is a hex digit and
    // would be read as part of the escape.
    EXPECT_EQ(nodeReport.text.rfind("\x01"
                                    "FLAGS DIR\r\x01INTL 2:280/5 2:280/999\r\x01MSGID: 2:280/999 ",
                                    0),
              0u)
        << nodeReport.text;
    // Compared whole, so the order counts too: areas stand under their group, and within group A
    // in the order they were added, READ.ONLY before BOTH.
    EXPECT_EQ(bodyOf(nodeReport.text),
              "Following are the options that are set for your system (2:280/5)\r"
              "and a list of areas that your system is connected to.\r"
              "Please let the SysOp know, if some of these settings are not correct.\r\r"
              "Capability           Type 2+\rNode status          Active\rAllow rescan         Yes\r"
              "Remote maintenance   No\rCompression program  PKZIP.EXE -a\rMail archive status  Crash/Direct\r"
              "Tiny SEEN-BYs        Yes\rReformat date        No\r\r"
              "Area name                                          AKA at this system      Mode\r"
              "-------------------------------------------------- ----------------------- ----\r"
              "\rFidonet areas\r\r"
              "READ.ONLY                                          2:5020/999              R/O\r"
              "BOTH                                               2:5020/999              R/W\r"
              "\rGroup B\r\r"
              "IN.B                                               2:5020/999              W/O\r"
              "\r");
    const WrittenMsg& areaReport = written[1];
    EXPECT_EQ(std::string(areaReport.header.subject), "Tolvo area status report");
    EXPECT_EQ(bodyOf(areaReport.text),
              "Following is a list of echomail areas available to you at this system.\r\r"
              "* indicates that you (2:280/5) are active for this area.\r"
              "R indicates that you are read-only for this area.\r"
              "W indicates that you are write-only for this area.\r"
              "\rFidonet areas\r\r"
              "R READ.ONLY                 ro\r"
              "  " +
                  longTag +
                  "\r                            offered, not connected\r"
                  "* BOTH                      rw\r"
                  "\rGroup B\r\r"
                  "W IN.B                      group B\r"
                  "\r");
}

TEST_F(NotifyTest, LongListsArePaged) {
    for (int i = 0; i < 130 + 129 + 1; ++i)
        s.addArea({.tag = "AREA." + std::to_string(1000 + i), .exports = {exportTo(kNotified)}, .groupMask = kGroupA});
    s.write();
    const ProgramResult r = notify({"2:280/5", "/N"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<WrittenMsg> written = writtenNetmail(s.path("netmail/"));
    ASSERT_EQ(written.size(), 3u);
    // Together the 260 areas added above, AREA.1000 to AREA.1259. With 128 on the first page, the
    // second starts with AREA.1128, and 3 are left for the last.
    const std::vector<size_t> expectedLines = {128, 129, 3};
    for (size_t i = 0; i < written.size(); ++i) {
        const std::string text = bodyOf(written[i].text);
        size_t lines = 0;
        for (size_t at = text.find("AREA."); at != std::string::npos; at = text.find("AREA.", at + 1)) ++lines;
        EXPECT_EQ(lines, expectedLines[i]) << i;
        EXPECT_EQ(std::string(written[i].header.subject),
                  i == 0 ? "Tolvo node status report" : "Tolvo node status report (continued)");
        if (i + 1 < written.size()) {
            EXPECT_TRUE(text.ends_with("\r*** Listing is continued in the next message ***\r")) << i;
        }
        if (i > 0) {
            EXPECT_EQ(text.rfind("*** Following list is a continuation of the previous message ***\r\rGroup A\r\r", 0),
                      0u);
        }
    }
    EXPECT_TRUE(has(bodyOf(written[1].text), "AREA.1128 ")) << "the line that starts a page is not lost";
}

TEST_F(NotifyTest, NetmailWriterNumbersAndAddresses) {
    // A Stone Age point of ours is addressed by the fakenet; "lastread" and the highest file set the number.
    NodeRecord& point = s.addNode({2, 5020, 999, 7});
    point.capability = kNodeStoneAge;
    point.outStatus = kOutStatusHold;
    // Empty names for the receiver and, below, the sender: the header then has "SysOp" and "Tolvo"
    // instead.
    point.sysopName.set("");
    s.config().sysopName[0] = '\0';
    s.write();
    std::filesystem::create_directories(s.path("netmail"));
    s.dir.write("netmail/12.msg", std::string(kMsgHeaderSize, '\0') + std::string("old\0", 4));
    // 0x32 is 50, low byte first. The new message has to be above both this and the highest
    // message file: max(12, 50) + 1 = 51.
    s.dir.write("netmail/lastread", std::string("\x32\x00", 2));  // 50
    s.dir.write("netmail/70000.msg", "not a number of ours");
    const ProgramResult r = notify({"2:5020/999.7", "/N"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<WrittenMsg> written = writtenNetmail(s.path("netmail/"));
    ASSERT_EQ(written.size(), 2u);
    const WrittenMsg& m = written[1];
    EXPECT_EQ(m.number, 51u);
    // Compared with 0x0183 for Crash, the bit 0x0002 is gone and the Hold bit 0x0200 is set.
    // Without Direct there is no FLAGS line, so the text starts at INTL.
    EXPECT_EQ(m.header.attribute, 0x0381);  // Hold
    // Point 7 of 2:5020/999 becomes node 7 of net 20999, so the address needs no point number.
    EXPECT_EQ(m.header.destNet, 20999);
    EXPECT_EQ(m.header.destNode, 7);
    EXPECT_EQ(std::string(m.header.toUserName), "SysOp");
    EXPECT_EQ(std::string(m.header.fromUserName), "Tolvo");
    EXPECT_EQ(m.text.rfind("\x01INTL 2:20999/7 2:5020/999\r\x01MSGID: 2:5020/999 ", 0), 0u) << m.text;
    EXPECT_TRUE(has(m.text, "\x01PID: ")) << m.text;
    EXPECT_TRUE(s.exists("netmail/70000.msg"));
    for (const std::string& name : s.filesIn("netmail")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_FALSE(s.exists("tolvo.ntj"));
}

TEST_F(NotifyTest, ReportsGoOutWithTheNextPack) {
    s.addArea({.tag = "SHARED", .exports = {exportTo(kNotified)}, .groupMask = kGroupA});
    s.write();
    s.writeRules({"2:280/*", "2:281/*"});
    ASSERT_EQ(notify({"/N", "/A"}).exitCode, 0);
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::multiset<std::string> sent;
    std::vector<StoredMessage> packed = s.outboundPackets();
    // The directory is named after the point's node in hex: net 280 is 0118 and node 6 is 0006.
    for (const StoredMessage& m : s.outboundPackets("outbound/01180006.pnt/")) packed.push_back(m);  // the point's
    for (const StoredMessage& m : packed) {
        sent.insert(formatAddress(m.destination) + " " + m.subject);
        if (m.destination == kNotified && m.subject == "Tolvo node status report") {
            EXPECT_TRUE(has(m.text, "SHARED ")) << m.text;
        }
    }
    const std::multiset<std::string> expected = {
        "2:280/5 Tolvo node status report",   "2:280/5 Tolvo area status report", "2:280/6.1 Tolvo node status report",
        "2:280/6.1 Tolvo area status report", "2:281/1 Tolvo node status report", "2:281/1 Tolvo area status report"};
    EXPECT_EQ(sent, expected) << r.output;
}

}  // namespace

namespace {

// The MSGID lines of the netmail directory's messages.
std::vector<std::string> msgIds(const std::vector<WrittenMsg>& messages) {
    std::vector<std::string> ids;
    for (const WrittenMsg& m : messages) {
        const size_t at = m.text.find("\x01MSGID: ");
        // A message without the line adds an empty string. Two such messages then count as equal
        // ids and fail the check for duplicates.
        ids.push_back(at == std::string::npos ? "" : m.text.substr(at, m.text.find('\r', at) - at));
    }
    return ids;
}

// Messages and "MORE." area lines per node ("net/node") and report, over all its pages.
using ReportCounts = std::map<std::string, std::pair<int, int>>;

// The netmail directory holds each report once (expected), with MSGIDs of their own, and no work file is left.
void expectReportsOnce(const PackSystem& s, const ReportCounts& expected) {
    const std::vector<WrittenMsg> written = writtenNetmail(s.path("netmail/"));
    ReportCounts reports;
    for (const WrittenMsg& m : written) {
        std::string subject = m.header.subject;
        // " (continued)" has 12 characters; with them cut off, all pages of a report fall under
        // one key.
        if (subject.ends_with(" (continued)")) subject.resize(subject.size() - 12);
        // A key seen for the first time starts at {0, 0}. It is made of net and node only, so the
        // point 2:280/6.1 appears as 280/6, which is unambiguous as long as 2:280/6 itself gets no
        // report.
        auto& [messages, lines] =
            reports[std::to_string(m.header.destNet) + "/" + std::to_string(m.header.destNode) + " " + subject];
        ++messages;
        for (size_t p = m.text.find("MORE."); p != std::string::npos; p = m.text.find("MORE.", p + 1)) ++lines;
    }
    EXPECT_EQ(reports, expected);
    std::vector<std::string> ids = msgIds(written);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a MSGID given out twice";
    for (const std::string& name : s.filesIn("netmail")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_FALSE(s.exists("tolvo.ntj"));
}

// Killed at each counted file operation, then run again with the same command line: every report is in the
// netmail directory once, whole, with a MSGID of its own, and nothing of the run is left over.
TEST_F(NotifyTest, KilledRunIsFinishedNotRepeated) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    s.addArea({.tag = "SHARED", .exports = {exportTo(kNotified)}, .groupMask = kGroupA});
    // With SHARED there are 141 areas, too many for one page. The area status report lists them
    // for all three nodes, as all are in group A. The node status report lists only connected
    // areas, hence 140 for 280/5 and 0 for the others. SHARED takes up a line without being
    // counted.
    for (int i = 0; i < 140; ++i)  // the node status report of 2:280/5 takes two messages
        s.addArea({.tag = "MORE." + std::to_string(i), .exports = {exportTo(kNotified)}, .groupMask = kGroupA});
    s.write();
    // Messages and area lines per node and report.
    const ReportCounts expected = {
        {"280/5 Tolvo node status report", {2, 140}}, {"280/5 Tolvo area status report", {2, 140}},
        {"280/6 Tolvo node status report", {1, 0}},   {"280/6 Tolvo area status report", {2, 140}},
        {"281/1 Tolvo node status report", {1, 0}},   {"281/1 Tolvo area status report", {2, 140}}};
    bool finishedUnhit = false;
    int kills = 0;
    // Each operation up to 40 is tried, then every seventh (47, 54 and so on) to keep the sweep
    // short. It ends with the first run that comes through alive.
    for (int at = 1; at <= 300 && !finishedUnhit; at += at < 40 ? 1 : 7) {
        SCOPED_TRACE("kill at operation " + std::to_string(at));
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        // A journal left by the round before would make this run skip reports that are no longer
        // in the directory.
        std::filesystem::remove(s.path("tolvo.ntj"));
        ProgramResult killed;
        {
            FaultEnvironment fault("kill:" + std::to_string(at));
            killed = notify({"/N", "/A"});
        }
        finishedUnhit = killed.exitCode == 0;
        if (!finishedUnhit) {
            ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
            ++kills;
        }
        // Killed after its journal went (while it wrote its log), the run had done its work: another would repeat it.
        const bool done = !s.exists("tolvo.ntj") && has(killed.output, "Sending area status message to node 2:281/1");
        if (!done) {
            const ProgramResult again = notify({"/N", "/A"});
            ASSERT_EQ(again.exitCode, 0) << again.output;
        }
        expectReportsOnce(s, expected);
    }
    EXPECT_TRUE(finishedUnhit) << "the sweep never got past the last operation";
    EXPECT_GE(kills, 20);
}

// A run killed after its first report, tolvo.nod reordered before the rerun: the journal names nodes by address,
// so the rerun skips the node that got its report, not the one now in its place.
TEST_F(NotifyTest, ARerunAfterTheNodeFileWasReorderedSkipsTheRightNodes) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    s.write();
    const auto recordedReports = [this] {
        const std::string journal = s.dir.read("tolvo.ntj");
        // The first line holds the command line, so one recorded report makes two line ends and a
        // result of 1. An empty journal gives -1 and is not mistaken for it.
        return std::count(journal.begin(), journal.end(), '\n') - 1;  // behind the command line
    };
    bool oneRecorded = false;
    for (int at = 1; at <= 200 && !oneRecorded; ++at) {
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        std::filesystem::remove(s.path("tolvo.ntj"));
        FaultEnvironment fault("kill:" + std::to_string(at));
        ASSERT_EQ(notify({"/N"}).exitCode, 128 + SIGKILL);
        oneRecorded = s.exists("tolvo.ntj") && recordedReports() == 1;
    }
    ASSERT_TRUE(oneRecorded);
    // The order was 280/5, 280/6, 280/6.1, 281/1 and is now the reverse. Skipping by place would
    // pass over 281/1 and report to 280/5 a second time; the check at the end would show both.
    std::reverse(s.nodes.begin(), s.nodes.end());
    std::filesystem::remove(s.path("tolvo.nod"));  // the writer adds to a file that is there
    ASSERT_TRUE(writeNodeFile(s.system, s.nodes));
    const ProgramResult again = notify({"/N"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    expectReportsOnce(s, {{"280/5 Tolvo node status report", {1, 0}},
                          {"280/6 Tolvo node status report", {1, 0}},
                          {"281/1 Tolvo node status report", {1, 0}}});
}

}  // namespace

namespace {

// The settings block of the node status report for nodes set up in different ways.
TEST(NotifySettings, ValuesShownForEachSetting) {
    struct Case {
        uint8_t archiver;
        const char* command;  // of ZIP (1) or ARJ (5)
        uint8_t outStatus;
        uint8_t capability;
        uint16_t options;
        const char* shown;
    };
    // Values outside the known ones get a word instead of an error: archiver 200 shows UNKNOWN and
    // outStatus 9 shows Unknown, while archiver 0xFF shows None.
    const Case cases[] = {
        {0xFF, "", 0, kNodeType2Plus, kNodeActive,
         "Capability           Type 2+\rNode status          Active\rAllow rescan         No\r"
         "Remote maintenance   No\rCompression program  None\rMail archive status  None\r"
         "Tiny SEEN-BYs        No\rReformat date        No\r"},
        {1, "C:\\UTIL\\ZIP.EXE", 1, kNodeStoneAge, kNodeRemoteMaint | kNodeReformatDate,
         "Capability           Stone Age\rNode status          Passive\rAllow rescan         No\r"
         "Remote maintenance   Yes\rCompression program  ZIP.EXE\rMail archive status  Hold\r"
         "Tiny SEEN-BYs        No\rReformat date        Yes\r"},
        {5, "/usr/bin/arj a -e -y", 3, kNodeType2Plus, kNodeActive,
         "Compression program  arj a -e -y\rMail archive status  Hold/Direct\r"},
        {200, "", 5, kNodeType2Plus, kNodeActive, "Compression program  UNKNOWN\rMail archive status  Direct\r"},
        {0xFF, "", 9, kNodeType2Plus, kNodeActive, "Mail archive status  Unknown\r"},
    };
    PackSystem s;
    // Both kinds of path are cut, at the backslash here and at the slash in the next command,
    // leaving ZIP.EXE and arj a -e -y.
    std::strcpy(s.config().arcCmd[1], "C:\\UTIL\\ZIP.EXE");
    std::strcpy(s.config().arcCmd[5], "/usr/bin/arj a -e -y");
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i gets node number i + 1. The reports come in the order of the nodes, so message i
        // belongs to case i in the check below.
        NodeRecord& node = s.addNode({2, 290, static_cast<uint16_t>(i + 1), 0});
        node.archiver = cases[i].archiver;
        node.outStatus = cases[i].outStatus;
        node.capability = cases[i].capability;
        node.options = cases[i].options;
    }
    s.write();
    const ProgramResult r = runProgram(s.system, "TolkitW64", {"Notify", "2:290/*", "/N"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Without "Notify" set, a wildcard chooses none; each by its number then.
    EXPECT_TRUE(writtenNetmail(s.path("netmail/")).empty());
    std::vector<std::string> masks = {"Notify"};
    for (size_t i = 0; i < std::size(cases); ++i) masks.push_back("2:290/" + std::to_string(i + 1));
    masks.push_back("/N");
    ASSERT_EQ(runProgram(s.system, "TolkitW64", masks).exitCode, 0);
    const std::vector<WrittenMsg> written = writtenNetmail(s.path("netmail/"));
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(has(written[i].text, cases[i].shown)) << i << "\n" << written[i].text;
}

}  // namespace

namespace {

// Notify killed at wall-clock moments of a longer run (many nodes and pages), each time run again: every report
// once.
TEST(NotifyTimedKill, KilledAtMomentsFinishedNotRepeated) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    constexpr int kNodes = 24;
    constexpr int kAreas = 300;
    constexpr int kRounds = 8;
    PackSystem s;
    ReportCounts expected;
    for (int n = 1; n <= kNodes; ++n) {
        NodeRecord& node = s.addNode({2, 300, static_cast<uint16_t>(n), 0});
        node.options |= kNodeNotify;
        node.groupMask = kGroupA;
        const std::string key = "300/" + std::to_string(n);
        // Odd nodes are connected to all 300 areas, even ones to none. With 128 lines on the first
        // page and 129 on the second, 43 are left for a third; an unconnected node gets a single
        // message without area lines.
        expected[key + " Tolvo node status report"] = {n % 2 ? 3 : 1, n % 2 ? kAreas : 0};
        expected[key + " Tolvo area status report"] = {3, kAreas};
    }
    std::vector<ExportEntry> odd;
    for (int n = 1; n <= kNodes; n += 2) odd.push_back(exportTo({2, 300, static_cast<uint16_t>(n), 0}));
    for (int i = 0; i < kAreas; ++i)
        s.addArea({.tag = "MORE." + std::to_string(i), .exports = odd, .groupMask = kGroupA});
    s.config().maxExports = 64;
    s.write();

    // How long a whole run takes here, to kill inside it.
    const auto started = std::chrono::steady_clock::now();
    // Serves twice: its time sets the range of the kill moments, and its result confirms the
    // expected counts on a run that was not disturbed.
    ASSERT_EQ(runProgram(s.system, "TolkitW64", {"Notify", "/N", "/A"}).exitCode, 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    expectReportsOnce(s, expected);

    std::mt19937 random(crashSeed(4711));
    std::uniform_int_distribution<long> moment(0, std::max<long>(whole.count(), 1000));
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove_all(s.path("netmail"));
        std::filesystem::create_directory(s.path("netmail"));
        setenv("TOLVO", s.path("").c_str(), 1);
        // exec makes run.pid the program itself rather than the shell, so the kill reaches it. Its
        // output goes to a file because it is read only after the process has ended.
        const StartedProgram run = startProgram(
            {"sh", "-c", "exec \"$0\" Notify /N /A >>\"$1\" 2>&1", programPath("TolkitW64"), s.path("runs.log")});
        unsetenv("TOLVO");
        ASSERT_TRUE(run.running());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(run.pid, SIGKILL);
        if (waitProgram(run).status == 128 + SIGKILL) ++kills;
        const std::string log = readFile(s.path("runs.log"));
        // Killed after its journal went, the run had done its work.
        if (s.exists("tolvo.ntj") || !has(log, "Sending area status message to node 2:300/24")) {
            ASSERT_EQ(runProgram(s.system, "TolkitW64", {"Notify", "/N", "/A"}).exitCode, 0);
        }
        // The shell appends to the log, so a line left from this round would make the next one
        // look finished.
        std::filesystem::remove(s.path("runs.log"));
        expectReportsOnce(s, expected);
    }
    EXPECT_GE(kills, 1);
}

}  // namespace
