/*
 * Takes one packet the whole way between two nodes with a real binkd at each end: bundlePacket
 * packs it and writes the flow file, a polling binkd sends the bundle, a listening one stores it,
 * and unpackBundle restores the packet. The steps depend on each other, so most are asserted and a
 * failure prints the binkd log. Each side has its own temporary directory and configuration,
 * joined only by the port and the password both files name.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run/run_state.h"
#include "outbound_fixture.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "support/binkd.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/bundle_unpack.h"

namespace {

namespace fs = std::filesystem;

// A bundle made by bundlePacket and announced in our flow file is sent by one binkd to
// another over 127.0.0.1, truncated after sending as the "#" line asks, and unpacks at the
// other end into the packet we bundled.
TEST(BinkdInterop, BundleAnnouncedInOurFlowFileArrives) {
    for (const char* program : {"binkd", "timeout", "zip", "unzip"})
        ASSERT_TRUE(programOnPath(program)) << program << " is missing (Debian packages binkd zip unzip)";

    OutboundFixture sender;  // 2:5020/999, Binkley outbound
    TempDir receiver;
    for (const char* d : {"in", "tmp", "out"}) fs::create_directory(receiver.file(d));
    fs::create_directory(sender.temp.file("tmp"));

    const FtnAddress own{2, 5020, 999, 0}, link{2, 5020, 1, 0};
    // A long run of one letter packs well, so the bundle differs clearly in size from the packet.
    const std::string packet = packetBytes(own, link, std::string(4000, 'e'));
    sender.temp.write("out/0badcafe.QQQ", packet);
    std::string path = sender.outbound("0badcafe.QQQ");
    NodeRecord node = OutboundFixture::node(link, 1);
    BundleTable bundles;
    // No node lookup, no netmail writer and no job queue: bundlePacket has finished its work when
    // it returns, and the bundle can be measured at once.
    OutboundContext context{sender.cfg, bundles, {}, {}, nullptr, 1700000000};
    ASSERT_EQ(bundlePacket(context, path, own, link, node), 0);
    ASSERT_EQ(bundles.entries.size(), 1u);
    const std::string bundleName = bundles.entries[0].name;
    // Measured before the poll, because sending empties the file on our side.
    const uint64_t bundleSize = fs::file_size(sender.outbound(bundleName));

    // Chosen before either configuration is written, since one listens on this port and the other
    // calls it.
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    receiver.write("binkd.cfg",
                   binkdConfig(receiver.path(), "2:5020/1", receiver.file("out"), "2:5020/999@fidonet - secret",
                               "listen 127.0.0.1:" + std::to_string(port) + "\n"));
    sender.temp.write("binkd.cfg", binkdConfig(sender.temp.path(), "2:5020/999", sender.temp.file("out"),
                                               "2:5020/1@fidonet 127.0.0.1:" + std::to_string(port) + " secret",
                                               "bindaddr 127.0.0.1\n"));

    BackgroundProgram server;
    // The timeout ends a binkd that hangs after 60 seconds, so a failed session cannot block the
    // test run.
    ASSERT_TRUE(server.start({"timeout", "60", "binkd", "-s", receiver.file("binkd.cfg")}));
    ASSERT_TRUE(waitUntilPortAccepts(port)) << "binkd server did not start:\n" << receiver.read("binkd.log");

    // With -p binkd only calls out and quits when its queue is empty, so the session is over when
    // runProgram returns.
    const ProcessStatus poll = runProgram({"timeout", "60", "binkd", "-p", sender.temp.file("binkd.cfg")});
    ASSERT_TRUE(poll.succeeded()) << sender.temp.read("binkd.log");

    // Sent, and truncated (not deleted) as "#" asks; the flow file is done with.
    ASSERT_TRUE(fs::exists(receiver.file("in/" + bundleName))) << receiver.read("binkd.log");
    EXPECT_EQ(fs::file_size(receiver.file("in/" + bundleName)), bundleSize);
    EXPECT_EQ(fs::file_size(sender.outbound(bundleName)), 0u);
    EXPECT_FALSE(fs::exists(sender.outbound("139c0001.flo")));
    EXPECT_FALSE(fs::exists(sender.outbound("139c0001.bsy")));

    // The receiving side unpacks it into the packet we bundled.
    ConfigRecord other = sender.cfg;
    // The receiver borrows the sender's configuration; only the inbound path, with its closing
    // slash, has to point to the other directory.
    setFieldText(other.inboundPath, receiver.file("in") + "/");
    EXPECT_EQ(unpackBundle(other, {receiver.file("in/" + bundleName), 0}), (std::vector<std::string>{"0badcafe.pkt"}));
    EXPECT_EQ(receiver.read("in/0badcafe.pkt"), packet);
}

}  // namespace
