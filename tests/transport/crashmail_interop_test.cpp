// Packets written by crashmail (a real, independent FTN tosser) must read back with the
// addresses, names, subjects, dates and texts it was given. crashmail missing is a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/time/date_time.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "transport/packets/packet_reader.h"
#include "transport/test_nodes.h"

namespace {

// A failed ASSERT here returns from run only, so the calling test goes on. That is why crashwrite
// returns an empty string when no packet appeared and why the tests check the packets themselves
// afterwards.
void run(const std::vector<std::string>& args) {
    const ProcessStatus status = runProgram(args);
    ASSERT_NE(status.kind, ProcessStatus::Kind::SpawnFailed)
        << args[0] << " cannot be started; install crashmail (apt-get install -y crashmail)";
    ASSERT_TRUE(status.succeeded()) << args[0] << " exit status " << status.status;
}

// Returns full paths, not bare names. The suffix is compared in lower case only, and a name must
// be longer than the suffix, so a file called just ".pkt" is not counted.
std::vector<std::string> packetsIn(const std::string& dir) {
    std::vector<std::string> names = listDirectory(
        dir, [](std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".pkt"; });
    std::sort(names.begin(), names.end());  // the same order on every file system
    for (std::string& name : names) name = dir + "/" + name;
    return names;
}

// The two tests share this setup: crashwrite makes a packet on disk, reader() opens it against
// config and nodes, and message receives what is read. The same message record is used for each
// read, so check its contents before reading again.
struct CrashmailInterop : testing::Test {
    void SetUp() override {
        // The position in akaList is what the tests expect in akaIndex: 2:5020/999 is 0 and
        // 2:5020/2 is 1. Changing this order breaks both tests.
        config.akaList[0] = {{2, 5020, 999, 0}, 0};
        config.akaList[1] = {{2, 5020, 2, 0}, 0};
        configureLog({});
    }
    // The expected passwords come from nodes, so a test adds its nodes before it opens a packet.
    PacketReader reader() { return PacketReader(config, nodes.lookup()); }
    // crashwrite with the text given; returns the one packet it wrote into its own directory.
    std::string crashwrite(const std::string& name, std::vector<std::string> args, const std::string& text) {
        // Each call needs a name of its own. With a repeated name the packet of the earlier call
        // would still be in the directory, two would be found and the result would be empty.
        const std::string out = dir.file(name);
        std::filesystem::create_directory(out);
        dir.write(name + ".txt", text);
        // The command becomes crashwrite DIR, the directory, the caller's arguments, then TEXT and
        // the text file.
        args.insert(args.begin(), {"crashwrite", "DIR", out});
        args.insert(args.end(), {"TEXT", dir.file(name + ".txt")});
        run(args);
        const auto packets = packetsIn(out);
        // No packet and several packets are treated alike: both give an empty string, which the
        // callers assert against.
        return packets.size() == 1 ? packets[0] : std::string();
    }

    TempDir dir;
    ConfigRecord config{};
    TestNodes nodes;
    MessageRecord message{45};
};

// The message's date lies within the window in which it was written.
void expectDateWithin(const MessageRecord& m, int64_t before, int64_t after) {
    // One second of slack is allowed on either side. With before = 1000 and after = 1001, a date
    // from 999 to 1002 passes.
    const int64_t t = dateToTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
    EXPECT_GE(t, before - 1) << m.dateText.view();
    EXPECT_LE(t, after + 1) << m.dateText.view();
}

}  // namespace

TEST_F(CrashmailInterop, NetmailFromNodeAndPoint) {
    nodes.add({2, 5020, 1, 0}, "SECRET");
    // The second row sends this password as "pw" and still expects it to be verified, so the
    // comparison must ignore case.
    nodes.add({2, 5020, 999, 7}, "PW");
    // The name has 35 characters and the subject 8 + 63 = 71. These are the longest that fit the
    // 36 and 72 byte fields of a packed message, which include the closing null.
    const std::string name35(35, 'N');
    const std::string subject71 = "Subject " + std::string(63, 's');

    struct Row {
        const char* what;
        std::vector<std::string> args;
        FtnAddress origin, destination;
        uint16_t aka;
        std::string from, to, subject, body;
    } rows[] = {
        {"node to us",
         {"FROMNAME", "Joe Sender", "FROMADDR", "2:5020/1", "TONAME", "Ann Reader", "TOADDR", "2:5020/999", "SUBJECT",
          "Interop subject", "PASSWORD", "SECRET"},
         {2, 5020, 1, 0},
         {2, 5020, 999, 0},
         0,
         "Joe Sender",
         "Ann Reader",
         "Interop subject",
         "Hello there\rSecond line\r"},
        {"our point to our second AKA, password in lower case, longest fields",
         {"FROMNAME", name35, "FROMADDR", "2:5020/999.7", "TONAME", "Boss", "TOADDR", "2:5020/2", "SUBJECT", subject71,
          "PASSWORD", "pw"},
         {2, 5020, 999, 7},
         {2, 5020, 2, 0},
         1,
         name35,
         "Boss",
         subject71,
         "Point text\r"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string body = row.body;
        // The expected body has the packet's carriage returns, while crashwrite is given a text
        // file with line feeds. Only this copy is converted; row.body stays as it is for the
        // comparison below.
        for (char& c : body)
            if (c == '\r') c = '\n';
        // The clock is read on both sides of the program run, since crashwrite sets the date
        // itself and the exact second cannot be known.
        const int64_t before = timeNow();
        // The directory is named after the AKA index, giving nm0 and nm1. A new row with an index
        // already used would need another name.
        const std::string packet = crashwrite("nm" + std::to_string(row.aka), row.args, body);
        const int64_t after = timeNow();
        ASSERT_FALSE(packet.empty());

        PacketReader r = reader();
        ASSERT_EQ(r.openPacket(packet, PacketTrust::checked), kPacketOk);
        // Zone and point are checked here, on the packet's own addresses. The packed message
        // further down is compared by net and node only, because its header has no room for zone
        // or point.
        EXPECT_EQ(formatAddressFull(r.info().origin), formatAddressFull(row.origin));
        EXPECT_EQ(formatAddressFull(r.info().destination), formatAddressFull(row.destination));
        EXPECT_EQ(r.info().akaIndex, row.aka);
        EXPECT_EQ(r.info().passwordState, kPasswordVerified);
        EXPECT_EQ(r.info().capability & 1, 1) << "crashmail writes type 2+";
        EXPECT_EQ(r.info().productCode, 0x00FE);

        ASSERT_EQ(r.readPackedMessage(message), 0);
        EXPECT_EQ(message.fromName.view(), row.from);
        EXPECT_EQ(message.toName.view(), row.to);
        EXPECT_EQ(message.subject.view(), row.subject);
        EXPECT_EQ(message.origin.net, row.origin.net);
        EXPECT_EQ(message.origin.node, row.origin.node);
        EXPECT_EQ(message.destination.net, row.destination.net);
        EXPECT_EQ(message.destination.node, row.destination.node);
        expectDateWithin(message, before, after);
        // The space after the address ends it, so an address that merely starts with the same
        // digits does not match.
        EXPECT_NE(message.text.find("\x01MSGID: " + formatAddressFull(row.origin) + " "), std::string::npos)
            << message.text;
        // This must come before the substr below: with a text shorter than the body the unsigned
        // subtraction would wrap round and substr would throw. The comparison is made at the end
        // of the text because control lines such as MSGID come before the body.
        ASSERT_GE(message.text.size(), row.body.size());
        EXPECT_EQ(message.text.substr(message.text.size() - row.body.size()), row.body);
        // A second read must find no message, which shows that the packet held exactly one.
        EXPECT_NE(r.readPackedMessage(message), 0);
    }
}

TEST_F(CrashmailInterop, EchomailTossedAndExportedWithSeenByAndPath) {
    // A crashmail node 2:5020/999 tosses crashwrite's echomail from 2:5020/1 and exports it
    // to 2:5020/2, which is us here.
    const std::string cm = dir.path() + "/cm";
    // create_directories is needed because cm itself does not exist before the first round.
    for (const char* sub : {"in", "out", "tmp", "pktc", "msg"}) std::filesystem::create_directories(cm + "/" + sub);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before crashmail reads it. SECRET must match the PASSWORD given to crashwrite below, and PW2
    // the one added to nodes for the reader.
    std::ofstream(cm + "/prefs") << "SYSOP \"Test Sysop\"\n"
                                    "LOGFILE \""
                                 << cm
                                 << "/crashmail.log\"\n"
                                    "LOGLEVEL 5\n"
                                    "DUPEFILE \""
                                 << cm
                                 << "/dupes\" 10000\n"
                                    "DUPEMODE BAD\n"
                                    "DEFAULTZONE 2\n"
                                    "INBOUND \""
                                 << cm
                                 << "/in\"\n"
                                    "OUTBOUND \""
                                 << cm
                                 << "/out\"\n"
                                    "TEMPDIR \""
                                 << cm
                                 << "/tmp\"\n"
                                    "CREATEPKTDIR \""
                                 << cm
                                 << "/pktc\"\n"
                                    "PACKETDIR \""
                                 << cm
                                 << "/out\"\n"
                                    "STATSFILE \""
                                 << cm
                                 << "/stats\"\n"
                                    "AKA 2:5020/999.0\n"
                                    "DOMAIN \"fidonet\"\n"
                                    "NODE 2:5020/1.0 \"\" \"SECRET\"\n"
                                    "NODE 2:5020/2.0 \"\" \"PW2\"\n"
                                    "NETMAIL \"NETMAIL\" 2:5020/999.0 JAM \""
                                 << cm
                                 << "/msg/NETMAIL\"\n"
                                    "AREA \"BAD\" 2:5020/999.0 JAM \""
                                 << cm
                                 << "/msg/BAD\"\n"
                                    "AREA \"TEST.ECHO\" 2:5020/999.0 JAM \""
                                 << cm
                                 << "/msg/TEST.ECHO\"\n"
                                    "EXPORT 2:5020/1.0 2:5020/2.0\n";
    // The window stays open until the toss is over, so it covers both programs.
    const int64_t before = timeNow();
    const std::string written =
        crashwrite("echo",
                   {"FROMNAME", "Echo Writer", "FROMADDR", "2:5020/1", "TONAME", "All", "SUBJECT", "Echo subject",
                    "AREA", "TEST.ECHO", "ORIGIN", "Interop origin", "PKTTOADDR", "2:5020/999", "PASSWORD", "SECRET"},
                   "Echo body line\nAnother line\n");
    ASSERT_FALSE(written.empty());
    // The packet keeps its file name and moves within one temporary directory, so a plain rename
    // is enough.
    std::filesystem::rename(written, cm + "/in/" + std::filesystem::path(written).filename().string());
    run({"crashmail", "SETTINGS", cm + "/prefs", "TOSS"});
    const int64_t after = timeNow();
    const auto exported = packetsIn(cm + "/out");
    // EXPORT names two nodes but one packet is expected: 2:5020/1 wrote the message and does not
    // get it back.
    ASSERT_EQ(exported.size(), 1u);

    // Here 2:5020/999 is the sending node, although config also lists it as our first AKA. The
    // packet is addressed to our second AKA, hence the index 1 below.
    nodes.add({2, 5020, 999, 0}, "PW2");
    PacketReader r = reader();
    ASSERT_EQ(r.openPacket(exported[0], PacketTrust::checked), kPacketOk);
    EXPECT_EQ(r.info().origin, (FtnAddress{2, 5020, 999, 0}));
    EXPECT_EQ(r.info().destination, (FtnAddress{2, 5020, 2, 0}));
    EXPECT_EQ(r.info().akaIndex, 1);
    EXPECT_EQ(r.info().passwordState, kPasswordVerified);

    ASSERT_EQ(r.readPackedMessage(message), 0);
    EXPECT_EQ(message.fromName, "Echo Writer");
    EXPECT_EQ(message.toName, "All");
    EXPECT_EQ(message.subject, "Echo subject");
    EXPECT_EQ(message.origin.net, 5020);
    // The message was written for 2:5020/999. On export the header names the node the packet goes
    // to, so 2 is expected here.
    EXPECT_EQ(message.destination.node, 2);
    expectDateWithin(message, before, after);
    const std::string& text = message.text;
    // rfind with position 0 looks at the start only, so the AREA line must be the very first thing
    // in the text.
    EXPECT_EQ(text.rfind("AREA:TEST.ECHO\r", 0), 0u) << text;
    // The leading carriage return makes the body start on a line of its own.
    EXPECT_NE(text.find("\rEcho body line\rAnother line\r"), std::string::npos) << text;
    EXPECT_NE(text.find(" * Origin: Interop origin (2:5020/1"), std::string::npos) << text;
    // The net is written once and its nodes follow in ascending order: 1 is the writer, 2 the
    // receiver and 999 the tosser.
    const size_t seenBy = text.find("\rSEEN-BY: 5020/1 2 999\r");
    // PATH lists only the system that tossed the message, not the one where it was written.
    const size_t path = text.find("\x01PATH: 5020/999\r");
    EXPECT_NE(seenBy, std::string::npos) << text;
    EXPECT_NE(path, std::string::npos) << text;
    // A missing PATH would give npos, the largest value, and pass this comparison. The separate
    // check of path above is therefore needed.
    EXPECT_LT(seenBy, path);
    EXPECT_NE(r.readPackedMessage(message), 0);
}
