// What Pack leaves in the outbound directory is carried by binkd to a second node over 127.0.0.1, and crashmail
// there tosses the netmail into its base: once as a loose packet, once in a zip bundle.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "support/binkd.h"
#include "support/crashmail.h"
#include "tosser/pack/pack_system.h"
#include "transport/bundles/archive_type.h"
#include "transport/outbound_fixture.h"

namespace {

namespace fs = std::filesystem;

const FtnAddress kPeer{2, 5020, 1, 0};  // crashmail's address

enum class PeerTakes { packets, zipBundles };

struct BinkdCase {
    const char* name;
    PeerTakes takes;
};
void PrintTo(const BinkdCase& c, std::ostream* os) { *os << c.name; }

class PackBinkdTest : public ::testing::TestWithParam<BinkdCase> {
protected:
    PackSystem s;
    TempDir mailer;  // our binkd's own files
    TempDir peer;    // the other node: its binkd and crashmail share in/ and tmp/

    void SetUp() override {
        for (const char* program : {"binkd", "timeout", "zip", "unzip", "crashmail"})
            ASSERT_TRUE(programOnPath(program)) << program << " is missing (Debian packages binkd crashmail zip unzip)";
        NodeRecord& node = s.addNode(kPeer, "PKTPW");
        if (GetParam().takes == PeerTakes::zipBundles) node.archiver = kArchiverZip;
        s.writeRules({"*"});
        s.write();
        for (const char* d : {"in", "tmp"}) fs::create_directory(mailer.file(d));
        for (const char* d : {"in", "tmp", "out"}) fs::create_directory(peer.file(d));
    }

    // The peer's binkd listens; ours polls it once and sends what the flow files announce.
    void carry() {
        const int port = freeLoopbackPort();
        ASSERT_GT(port, 0);
        peer.write("binkd.cfg", binkdConfig(peer.path(), "2:5020/1", peer.file("out"), "2:5020/999@fidonet - secret",
                                            "listen 127.0.0.1:" + std::to_string(port) + "\n"));
        mailer.write("binkd.cfg", binkdConfig(mailer.path(), "2:5020/999", s.path("outbound"),
                                              "2:5020/1@fidonet 127.0.0.1:" + std::to_string(port) + " secret",
                                              "bindaddr 127.0.0.1\n"));
        BackgroundProgram server;
        ASSERT_TRUE(server.start({"timeout", "60", "binkd", "-s", peer.file("binkd.cfg")}));
        ASSERT_TRUE(waitUntilPortAccepts(port)) << "binkd server did not start:\n" << peer.read("binkd.log");
        const ProcessStatus poll = runProgram({"timeout", "60", "binkd", "-p", mailer.file("binkd.cfg")});
        ASSERT_TRUE(poll.succeeded()) << mailer.read("binkd.log");
    }
};

TEST_P(PackBinkdTest, NetmailArrivesAndIsTossedByThePeer) {
    s.writeNetmail(
        1, {kUs, kPeer, kAttrLocal | kAttrPrivate, "Sent by Pack, carried by binkd\r", "Peer Sysop", "Over the wire"});
    const ProgramResult packed = s.pack();
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const std::string flow = readFile(s.path("outbound/139c0001.flo"));
    ASSERT_FALSE(flow.empty()) << packed.output;

    ASSERT_NO_FATAL_FAILURE(carry());
    std::vector<std::string> arrived;
    for (const std::string& name : listDirectory(peer.file("in")))
        if (fs::is_regular_file(peer.file("in/" + name))) arrived.push_back(name);
    ASSERT_EQ(arrived.size(), 1u) << peer.read("binkd.log");
    if (GetParam().takes == PeerTakes::packets) {
        EXPECT_TRUE(arrived[0].ends_with(".pkt")) << arrived[0];
    } else {
        EXPECT_TRUE(fs::file_size(peer.file("in/" + arrived[0])) > 0);
        EXPECT_EQ(readFile(peer.file("in/" + arrived[0])).substr(0, 2), "PK") << arrived[0];
    }
    // The flow file is done with and the busy flag gone, so the next Pack starts a new one.
    EXPECT_FALSE(s.exists("outbound/139c0001.flo")) << mailer.read("binkd.log");
    EXPECT_FALSE(s.exists("outbound/139c0001.bsy"));
    // What was sent is deleted ('^') or truncated ('#') as its line asks.
    const std::string sent = flow.substr(1, flow.find_first_of("\r\n") - 1);
    ASSERT_TRUE(flow[0] == '^' || flow[0] == '#') << flow;
    if (flow[0] == '^') {
        EXPECT_FALSE(fs::exists(sent)) << flow;
    } else {
        EXPECT_EQ(fs::file_size(sent), 0u) << flow;
    }

    const std::string root = peer.path() + "/";
    ASSERT_EQ(crashmailToss(root), "");
    const auto stored = jamMessages(root + "msg/NETMAIL");
    const std::string log = readFile(root + "crashmail.log");
    ASSERT_EQ(stored.size(), 1u) << log;
    EXPECT_TRUE(has(log, "from 2:5020/999.0")) << log;
    EXPECT_TRUE(has(log, "/ pw")) << "crashmail checked our packet password:\n" << log;
    EXPECT_EQ(stored[0].from, "Test Sysop");
    EXPECT_EQ(stored[0].to, "Peer Sysop");
    EXPECT_EQ(stored[0].subject, "Over the wire");
    EXPECT_EQ(stored[0].origin, kUs);
    EXPECT_EQ(stored[0].destination, kPeer);
    EXPECT_TRUE(has(stored[0].text, "Sent by Pack, carried by binkd")) << stored[0].text;
    EXPECT_TRUE(jamMessages(root + "msg/BAD").empty());
    for (const std::string& name : listDirectory(peer.file("in"))) EXPECT_FALSE(name.ends_with(".bad")) << name;
}

INSTANTIATE_TEST_SUITE_P(Outbound, PackBinkdTest,
                         ::testing::Values(BinkdCase{"LoosePacket", PeerTakes::packets},
                                           BinkdCase{"ZipBundle", PeerTakes::zipBundles}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
