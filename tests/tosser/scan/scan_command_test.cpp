// TolvoW64 Scan on a real system directory: messages written locally (by jamnntpd, through the JAM and Hudson
// layers) leave as packets for the area's link, which crashmail tosses, and are not sent twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/message/message_record.h"
#include "common/message/tear_line.h"
#include "common/run/run_state.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "config/records/record_file.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "platform/file_handle.h"
#include "support/crashmail.h"
#include "support/jamnntpd.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/node_file_fixture.h"

namespace {

constexpr uint16_t kEchoBoard = 10;
constexpr uint16_t kNetBoard = 3;

// Sorted, so that the order does not depend on the file system.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The JAM settings of a run on the system, for writing in this process as an editor would.
JamSettings jamSettingsOf(const TestSystem& sys) {
    JamSettings settings;
    settings.messageBaseDir = sys.path("msgbase/");
    return settings;
}

class ScanCommandTest : public ::testing::Test {
protected:
    // sys is built on dir, and hudson and jam on sys, so the four have to stay in this order.
    TempDir dir;
    TestSystem sys{dir.path()};
    HudsonBase hudson{sys.config, 0};
    std::string jamBase = sys.path("jam/test");
    JamBases jam{jamSettingsOf(sys)};

    // Puts a complete system on disk for the program to read: settings, one node and two areas. A
    // test that changes sys.config afterwards has to call writeConfig again, or the program keeps
    // seeing the old settings.
    void SetUp() override {
        std::filesystem::create_directories(sys.path("jam"));
        std::filesystem::create_directories(sys.path("filebox"));
        // writeAreas opens the areas file with the same limit, so the settings and the area
        // records agree on the number of export entries.
        sys.config.maxExports = kMinExportsLimit;
        // Cleared so that a plain Scan depends on the lists of new messages; one test sets
        // kMbScanAlways again to see the difference.
        sys.config.mbOptions &= static_cast<uint16_t>(~(kMbScanAlways | kMbUpdateTextAfterScan));
        for (auto& board : sys.config.netmailBoard) board = kNetBoard;
        sys.writeConfig();
        NodeRecord node = nodeAt({2, 5020, 1, 0});
        node.packetPwd.set("PKTPW");
        // Packets for this link land in its file box, which is where packets() looks.
        node.fileBox.set(sys.path("filebox/"));
        dir.write("tolvo.nod", nodeFile({node}));
        writeAreas();
    }

    void writeAreas() {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(sys.root, RecordFileKind::areas, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        struct Setup {
            const char* tag;
            std::string jam;
            uint16_t board;
        };
        const Setup setups[] = {{"HUD.ECHO", "", kEchoBoard}, {"TEST.ECHO", jamBase, 0}};
        for (size_t i = 0; i < std::size(setups); ++i) {
            // The one record buffer serves both areas, so it is cleared to keep values of the
            // first out of the second.
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
            AreaRecord& r = file.areaRecord();
            r.areaName.set(setups[i].tag);
            r.options = kAreaActive;
            r.jamBase.set(setups[i].jam);
            r.board = setups[i].board;
            r.originLine.set("Scanned here");
            // Both areas have the node from SetUp as their one link.
            file.exportEntries()[0] = ExportEntry{{2, 5020, 1, 0}, 0};
            ASSERT_TRUE(file.insertRecord(i));
        }
        ASSERT_TRUE(file.closeRecordFile());
    }

    // Writes in this process as an editor would, with the run's settings.
    void useBases() { hudson.setSharing(BaseSharing::off); }

    // Writes one local message and closes the base, so that the program can open it. The body is
    // the subject followed by " body", which the tests look for in the packets. Tests that want no
    // list of new messages delete echomail.jam afterwards.
    void postJam(const std::string& subject) {
        useBases();
        const MessageRecord m = makeMessage({.from = "Local Writer",
                                             .to = "All",
                                             .subject = subject,
                                             .date = {2024, 3, 14},
                                             .attribute = kAttrLocal,
                                             .text = subject + " body\r"},
                                            64);
        ASSERT_TRUE(jamWriteMessage(jam, jamBase, m, MessageSource::local));
        jam.closeAll();
    }

    // The command word goes in front of the switches: {"/S"} becomes Scan /S.
    ProgramResult scan(std::vector<std::string> switches = {}) {
        switches.insert(switches.begin(), "Scan");
        return runProgram(sys, "TolvoW64", switches);
    }

    std::vector<std::string> packets() { return filesIn(sys.path("filebox")); }
    // Joins the raw bytes of the packets, so that a test can search for text without knowing which
    // packet holds it.
    std::string allPackets() {
        std::string all;
        for (const std::string& p : packets()) all += readFile(p);
        return all;
    }
};

}  // namespace

// Follows one message through three programs: jamnntpd stores a post in the JAM base and lists it,
// TolvoW64 packs it for the link, and crashmail tosses the packet on the link's side. A second
// scan then shows that the message was marked as sent.
TEST_F(ScanCommandTest, JamnntpdPostLeavesForTheLinkAndCrashmailTossesIt) {
    const auto server = findJamnntpd();
    ASSERT_TRUE(server.has_value()) << kJamnntpdInstallHint;
    useBases();
    ASSERT_NE(jam.open(jamBase), nullptr);  // jamnntpd opens no area without its files
    jam.closeAll();
    const JamnntpdFiles files =
        jamnntpdFilesIn(dir.path(), "TEST.ECHO A 2:5020/999 " + jamBase + "\n", sys.path("msgbase/echomail.jam"));
    const std::string reply = runJamnntpd(*server, files, [](uint16_t port) -> std::string {
        auto fd = connectNntp(port);
        if (!fd) return "cannot connect";
        NntpClient client(*fd);
        if (!client.line()) return "no greeting";
        std::string r = postArticle(client, "Nora Poster <nora@example.org>", "TEST.ECHO", "From the newsreader",
                                    "Posted through NNTP.\r\n");
        client.command("QUIT");
        return r;
    });
    // 240 is the NNTP reply for an accepted article.
    ASSERT_EQ(reply.substr(0, 3), "240") << reply << readFile(files.log);
    // The server has listed its post as base path and message number. The plain scan below finds
    // the message through this entry.
    ASSERT_NE(readFile(sys.path("msgbase/echomail.jam")).find(jamBase + " 1"), std::string::npos);

    ProgramResult run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Scanning JAM message bases for outgoing messages..."), std::string::npos);
    EXPECT_NE(run.output.find("JAMbase: 1"), std::string::npos) << run.output;
    // The list is gone once its entries are dealt with, so the next scan does not start from them
    // again.
    EXPECT_FALSE(std::filesystem::exists(sys.path("msgbase/echomail.jam")));
    ASSERT_EQ(packets().size(), 1u) << run.output;
    const std::string packet = allPackets();
    // jamnntpd wrote its own PID, tear line and origin line; they stay.
    for (const char* expected : {"AREA:TEST.ECHO\r", "\x01MSGID: ", "\x01PID: JamNNTPd", "Posted through NNTP.",
                                 "\r---\r * Origin:  (2:5020/999)\r", "SEEN-BY: 5020/1 999\r", "\x01PATH: 5020/999\r"})
        EXPECT_NE(packet.find(expected), std::string::npos) << expected << "\n" << packet;

    // crashmail, as 2:5020/1, tosses what we sent.
    ASSERT_TRUE(std::filesystem::exists(kCrashmail)) << "crashmail is required (Debian package crashmail)";
    const std::string peer = sys.path("peer/");
    std::filesystem::create_directories(peer + "in");
    const std::string name = std::filesystem::path(packets()[0]).filename().string();
    // Copied, not moved: the original stays in the file box until it is removed below.
    std::filesystem::copy_file(packets()[0], peer + "in/" + name);
    ASSERT_EQ(crashmailToss(peer), "");
    EXPECT_NE(readFile(peer + "msg/TEST.ECHO.jdt").find("Posted through NNTP."), std::string::npos)
        << readFile(peer + "crashmail.log");
    EXPECT_TRUE(readFile(peer + "msg/BAD.jdt").empty()) << readFile(peer + "crashmail.log");

    // With the first packet out of the way, any file found after the second scan would be a new
    // one.
    std::filesystem::remove(packets()[0]);
    run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(packets().empty()) << "marked sent: nothing goes twice";
}

// Posts one echomail and one netmail to the Hudson base and marks them by hand as a local editor
// would. The echomail has to leave in a packet, the netmail as a file in the netmail directory.
TEST_F(ScanCommandTest, HudsonLocalEchomailAndNetmail) {
    useBases();
    hudsonOpenWrite(hudson, HudsonFiles::real);
    MessageRecord m(64);
    auto write = [&](const char* subject, uint16_t board) {
        fillMessage(m, {.from = "Test Sysop",
                        .to = board == kNetBoard ? "Far Sysop" : "All",
                        .subject = subject,
                        .date = {2024, 3, 14},
                        .origin = {2, 5020, 999, 0},
                        .destination = {2, 5020, 1, 0},
                        .text = std::string(subject) + " text\r"});
        ASSERT_EQ(hudsonWriteMessage(hudson, m, board, SeenByPath::drop), 0);
    };
    write("Hudson echo", kEchoBoard);
    write("Hudson net", kNetBoard);
    ASSERT_EQ(hudsonCommit(hudson, HudsonFiles::real), 0);
    EXPECT_TRUE(hudsonCloseWrite(hudson, HudsonFiles::real));
    {
        File headers = File::opened(sys.path("msgbase/msghdr.bbs"), kOpenReadWrite);
        // The messages were written in this order, so record 0 is the echomail and record 1 the
        // netmail. Each needs the local flag and the "unmoved" flag of its own kind to count as
        // waiting. The flags are added to those already in the header.
        for (int n = 0; n < 2; ++n) {
            HudsonHeader h{};
            ASSERT_TRUE(headers.readFullyAt(&h, sizeof h, n * 187));
            h.msgAttr |= kHudsonLocal | (n == 1 ? kHudsonUnmovedNetmail : kHudsonUnmovedEchomail);
            ASSERT_TRUE(headers.writeFullyAt(&h, sizeof h, n * 187));
        }
    }
    // Each list holds one record number in two bytes, low byte first: 0 for the echomail, 1 for
    // the netmail. The length is given because a plain C string would end at the first zero byte.
    dir.write("msgbase/echomail.bbs", std::string("\0\0", 2));
    dir.write("msgbase/netmail.bbs", std::string("\1\0", 2));

    ProgramResult run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Scanning Hudson message base for outgoing messages..."), std::string::npos);
    EXPECT_NE(allPackets().find("AREA:HUD.ECHO\r"), std::string::npos) << run.output;
    EXPECT_NE(allPackets().find("Hudson echo text"), std::string::npos);
    const auto netmail = filesIn(sys.path("netmail"));
    ASSERT_EQ(netmail.size(), 1u) << run.output;
    EXPECT_NE(readFile(netmail[0]).find("Hudson net text"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(sys.path("msgbase/echomail.bbs")));
    EXPECT_FALSE(std::filesystem::exists(sys.path("msgbase/netmail.bbs")));

    for (const std::string& p : packets()) std::filesystem::remove(p);
    // /S does not need the lists, which the first run removed. Finding nothing now therefore shows
    // that the headers were marked, not merely that the lists are missing.
    run = scan({"/S"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(packets().empty()) << "marked sent";
    // Still the one file from the first run: the netmail was not exported again.
    EXPECT_EQ(filesIn(sys.path("netmail")).size(), 1u);
}

TEST_F(ScanCommandTest, WithoutListsOnlyTheFullScanFindsMessages) {
    // Makes the scan add a TID line, which is checked below; the message itself has none.
    sys.config.tearType = kTearDefaultTid;
    sys.writeConfig();
    postJam("unlisted");
    // The message is in the base but no longer listed, so a plain scan has no reason to open the
    // area.
    std::filesystem::remove(sys.path("msgbase/echomail.jam"));
    ProgramResult run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(packets().empty()) << "no list: nothing is looked for";

    run = scan({"/S"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Rescanning all JAM areas"), std::string::npos);
    const std::string packet = allPackets();
    EXPECT_NE(packet.find("unlisted body\r"), std::string::npos) << run.output;
    // Our own tear line, TID and origin line go with a message that had none.
    EXPECT_NE(packet.find("\r--- "), std::string::npos) << packet;
    EXPECT_NE(packet.find("\x01TID: "), std::string::npos) << packet;
    EXPECT_NE(packet.find("\r * Origin: Scanned here (2:5020/999)\r"), std::string::npos) << packet;
    // The packed message is addressed to the link (its net and node behind the 58-byte packet header), as the
    // packet is.
    ASSERT_GT(packet.size(), 58u + 10u);
    // Reads two bytes, low byte first. The casts to uint8_t matter where char is signed: 5020 is
    // stored as 0x9C 0x13, and 0x9C would turn negative and spoil the sum 156 + 19 * 256.
    auto word = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(packet[at])) |
               static_cast<unsigned>(static_cast<uint8_t>(packet[at + 1])) << 8;
    };
    EXPECT_EQ(word(58 + 4), 1u) << "destination node";
    EXPECT_EQ(word(58 + 8), 5020u) << "destination net";
    // Removed so that the last check can only find the packet of the next scan.
    for (const std::string& p : packets()) std::filesystem::remove(p);

    postJam("scan always");
    std::filesystem::remove(sys.path("msgbase/echomail.jam"));
    // With this flag a plain Scan without a list has to find what only /S found before.
    sys.config.mbOptions |= kMbScanAlways;
    sys.writeConfig();
    run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(allPackets().find("scan always body"), std::string::npos) << run.output;
}

// The base holds messages 1 and 2, so number 7 leads nowhere. The scan must not lose mail over
// such an entry: it goes through the listed area and sends both waiting messages.
TEST_F(ScanCommandTest, EntryThatCannotBeResolvedFallsBackToScanningTheArea) {
    postJam("first");
    postJam("second");
    // The editor's entry names a message that is not there.
    dir.write("msgbase/echomail.jam", jamBase + " 7\n");
    ProgramResult run = scan();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Rescanning selected JAM areas"), std::string::npos) << run.output;
    EXPECT_NE(allPackets().find("first body"), std::string::npos);
    EXPECT_NE(allPackets().find("second body"), std::string::npos);
}
