// A packet written by the packet writer, tossed by crashmail into its own JAM area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/message/message_record.h"
#include "config/records/area_record.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "support/crashmail.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/routing_fixture.h"
#include "transport/packets/packet_writer.h"

// Two messages get new SEEN-BY and PATH lines, are written for two links, and are handed over when
// the packets are closed. crashmail then tosses its packet, and the files of its message base are
// searched for the result.
TEST(PacketWriterCrashmail, TossesOurEchomailWithItsSeenByAndPath) {
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    TempDir dir;
    const std::string root = dir.path() + "/";
    for (const char* sub : {"out", "in", "cmout", "tmp", "pktc", "msg"}) std::filesystem::create_directory(root + sub);

    // We are 2:5020/999 and export TEST.ECHO to crashmail at 2:5020/1 and to 2:280/5.
    RoutingFixture f;
    f.addNode({2, 5020, 1, 0}).packetPwd.set("PKTPW");
    f.addNode({2, 280, 5, 0});
    AreaEntry area;
    area.areaTag = "TEST.ECHO";
    // crashmail's link must be added first, because handOver recognises it as f.links[0].
    area.exportBits.set(static_cast<size_t>(f.addLink({2, 5020, 1, 0})), kLinkNormal);
    area.exportBits.set(static_cast<size_t>(f.addLink({2, 280, 5, 0})), kLinkNormal);
    MsgIdSerialState serial;
    PacketOutput out(f.config, f.links, serial);
    out.outboundDir = root + "out/";
    out.inboundDir = root + "in/";
    std::vector<std::string> forCrashmail;
    // crashmail takes 8.3 names ending in .pkt only.
    out.handOver = [&](LinkEntry& link, const std::string& path) {
        const std::string name(fileNamePart(path));
        // Only packets for crashmail's link go into its inbound; the others stay in out. Names are
        // cut to eight characters, so two packets that share those would get the same target, and
        // the rename would not replace the first.
        const std::string target = root + (&link == &f.links[0] ? "in/" : "out/") + name.substr(0, 8) + ".pkt";
        if (&link == &f.links[0]) forCrashmail.push_back(target);
        return renameNoReplace(path, target) ? 0 : 1;
    };

    MessageRecord m(45);
    const char* bodies[] = {"First message\rSecond line\r", "Another text\r"};
    for (const char* body : bodies) {
        // The first letter of the body selects the MSGID serial, 1 or 2, so that the messages do
        // not carry the same id.
        fillMessage(
            m, {.from = "Joe Sender",
                .to = "All",
                .subject = "Interop",
                .date = {2024, 3, 6, 10},
                .origin = {2, 280, 7, 0},
                .destination = {2, 5020, 999, 0},
                .text = std::string("AREA:TEST.ECHO\r\x01MSGID: 2:280/7 ") + (body[0] == 'F' ? "1" : "2") + "\r" +
                        body + "--- x\r * Origin: far away (2:280/7)\rSEEN-BY: 280/7 5020/999\r\x01PATH: 280/7\r"});
        // Each message starts with a fresh copy holding both links, whatever was done with the
        // bits of the one before.
        ExportBits bits = area.exportBits;
        SeenByWork work;
        buildSeenByPath(m, bits, area, nullptr, f.links, f.config, work);
        // The AREA line is the packet form of the tag; the toss passes it on.
        ASSERT_EQ(writeEchomail(out, m, area.options, bits), 0);
    }
    ASSERT_EQ(commitPackets(out), 0);
    ASSERT_EQ(closeAllPackets(out), 0);
    // Both messages for crashmail must have gone into a single packet.
    ASSERT_EQ(forCrashmail.size(), 1u);

    // An empty result means the toss went well; any other text is shown by the failed assertion.
    ASSERT_EQ(crashmailToss(root), "");
    EXPECT_TRUE(std::filesystem::is_empty(root + "in")) << readFile(root + "crashmail.log");

    // JAM keeps control information such as SEEN-BY and PATH in the header file and the message
    // body in the text file, so each is searched for its own part.
    const std::string headers = readFile(root + "msg/TEST.ECHO.jhr");
    const std::string texts = readFile(root + "msg/TEST.ECHO.jdt");
    ASSERT_FALSE(texts.empty()) << readFile(root + "crashmail.log");
    EXPECT_NE(texts.find("First message\rSecond line\r"), std::string::npos);
    EXPECT_NE(texts.find("Another text\r"), std::string::npos);
    EXPECT_EQ(texts.find("AREA:"), std::string::npos);
    // Our rebuilt SEEN-BY (sorted, with both links and our own address) and PATH arrived.
    EXPECT_NE(headers.find("280/5 7 5020/1 999"), std::string::npos) << headers;
    // The incoming SEEN-BY had this same text, but the rebuilt one no longer contains it, so a
    // match comes from PATH: 280/7 with our 5020/999 added.
    EXPECT_NE(headers.find("280/7 5020/999"), std::string::npos);
    EXPECT_TRUE(readFile(root + "msg/BAD.jdt").empty());
}
