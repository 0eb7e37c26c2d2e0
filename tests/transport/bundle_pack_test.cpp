/*
 * Checks how outgoing packets end up in archive bundles, flow files, file boxes or file-attach
 * netmails, using actual programs and files in a temporary directory. A typical test makes a
 * packet with newPacket, hands it with a node record to bundlePacket through context(), and then
 * compares the return value, the directory listing and the flow text. The bundle table, the node
 * map and the collected netmails live in the fixture, so calls within one test act as one run, and
 * clearing the table stands for a new run. The last test calls the netmail writer directly and
 * reads the message file back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sstream>
#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "config/config_options.h"
#include "outbound_fixture.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/archiver_jobs.h"
#include "transport/bundles/bundle_names.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/busy_flags.h"

namespace {

namespace fs = std::filesystem;

// Takes the local weekday, because the day code in a bundle name changes with it and the expected
// names have to be built at run time.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return std::string(bundleDayCode(t.tm_wday));
}

// Member names of a zip, through unzip -Z1.
std::vector<std::string> zipMembers(const TempDir& temp, const std::string& zip) {
    // The listing goes through a small shell script because the output has to be redirected into a
    // file. The zip and list paths are passed as "$1" and "$2", so the shell doesn't split them.
    const std::string list = temp.file("members.txt");
    const std::string script = temp.file("list.sh");
    temp.write("list.sh", "#!/bin/sh\nunzip -Z1 \"$1\" > \"$2\"\n");
    ::chmod(script.c_str(), 0755);
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(runProgram({script, zip, list}).succeeded());
    std::vector<std::string> names;
    std::istringstream in(temp.read("members.txt"));
    for (std::string line; std::getline(in, line);) names.push_back(line);
    // Sorted, so callers compare which members are present and not the order in which they were
    // added.
    return sorted(names);
}

// Keeps the state that bundlePacket reads and changes over several calls. gtest builds a new
// object for each test, so tables, nodes and the packet counter start afresh in every one.
class BundlePack : public ::testing::Test, protected OutboundFixture {
protected:
    const FtnAddress own{2, 5020, 999, 0};
    const FtnAddress link{2, 5020, 1, 0};
    // Keyed by net and node only: zone and point play no part in the lookup, so two addresses that
    // differ just in those would share one record.
    std::map<std::pair<uint16_t, uint16_t>, NodeRecord> nodes;
    NodeRecord defaultNode = node({0, 0, 0, 0}, kArchiverZip);
    std::vector<MessageRecord> attaches;
    // Numbers the packet files so that names don't repeat within a test. Setting it back to 0
    // makes the same names come again.
    int serial = 0;

    // The node lookup returns a reference, so what bundlePacket writes into a record found here
    // can be checked in the nodes map afterwards. The netmail callback returns the count so far,
    // which gives 1 for the first message. The fixed time 1700000000 is what the tests expect in
    // lastNewBundle.
    OutboundContext context() {
        return OutboundContext{cfg,
                               bundles,
                               [this](const FtnAddress& a) -> NodeRecord& {
                                   auto it = nodes.find({a.net, a.node});
                                   return it == nodes.end() ? defaultNode : it->second;
                               },
                               [this](MessageRecord& r) {
                                   attaches.push_back(r);
                                   return static_cast<int>(attaches.size());
                               },
                               nullptr,
                               1700000000};
    }

    // Remembers the bundles that may still take packets in the current run. Tests clear it to
    // force a search of the outbound directory instead.
    BundleTable bundles;

    // A closed packet as the packet writer leaves it.
    std::string newPacket(const FtnAddress& destination, const std::string& extension = "QQQ") {
        // The first packet of a test is named ab000001 plus the extension, the second ab000002, so
        // sorted names keep the order of creation.
        char name[32];
        std::snprintf(name, sizeof name, "%08x.%s", 0xab000000u + static_cast<unsigned>(++serial), extension.c_str());
        temp.write(std::string("out/") + name, packetBytes(own, destination, std::string(200, 'p')));
        return outbound(name);
    }
    std::vector<std::string> outNames(const std::string& sub = {}) { return sorted(listDirectory(outbound(sub))); }
};

TEST_F(BundlePack, TwoPacketsGoIntoOneBundleWithOneFlowLine) {
    NodeRecord n = node(link, kArchiverZip);
    std::string first = newPacket(link), second = newPacket(link);
    // Worked out before the call, because bundlePacket can change the path string it is given.
    const std::string firstPkt = fs::path(first).replace_extension(".pkt").filename();
    const std::string secondPkt = fs::path(second).replace_extension(".pkt").filename();
    ASSERT_EQ(bundlePacket(context(), first, own, link, n), 0);
    ASSERT_EQ(bundlePacket(context(), second, own, link, n), 0);

    // The name starts with the net and node differences in hex: 5020 - 5020 = 0 gives 0000 and 999
    // - 1 = 998 gives 03E6. The day code and the sequence character follow.
    const std::string bundle = "000003E6." + today() + "0";
    // Comparing the whole directory also proves that no packet and no busy flag is left behind.
    // The flow file is named after the link: net 5020 is 139c in hex, node 1 is 0001.
    EXPECT_EQ(outNames(), (std::vector<std::string>{bundle, "139c0001.flo"}));
    // One line although two packets were bundled, since the second went into a bundle already
    // listed. The "#" tells the mailer to truncate the file after sending, which is why sent
    // bundles show up as empty files in other tests.
    EXPECT_EQ(temp.read("out/139c0001.flo"), "#" + outbound(bundle) + "\r\n");
    EXPECT_EQ(detectArchiveType(outbound(bundle)), kArchiverZip);
    EXPECT_EQ(zipMembers(temp, outbound(bundle)), (std::vector<std::string>{firstPkt, secondPkt}));
    ASSERT_EQ(bundles.entries.size(), 1u);
    EXPECT_EQ(bundles.entries[0].name, bundle);
    EXPECT_EQ(uint32_t{n.lastNewBundle}, 1700000000u);
    EXPECT_EQ(uint32_t{n.refTime}, 1700000000u);
}

TEST_F(BundlePack, NextRunAddsToTheUnsentBundleOfTheDay) {
    NodeRecord n = node(link, kArchiverZip);
    std::string p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    bundles.clear();  // a new run
    // Zeroed so that the last check can tell whether the second call wrote the time again.
    n.lastNewBundle = 0;
    p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    const std::string bundle = "000003E6." + today() + "0";
    EXPECT_EQ(outNames(), (std::vector<std::string>{bundle, "139c0001.flo"}));
    EXPECT_EQ(temp.read("out/139c0001.flo"), "#" + outbound(bundle) + "\r\n");
    EXPECT_EQ(zipMembers(temp, outbound(bundle)).size(), 2u);
    EXPECT_EQ(uint32_t{n.lastNewBundle}, 0u);  // no new bundle was started
}

// Each case lays out the day's earlier bundles on disk and checks which sequence character comes
// next. Without extended names the characters end at 9; with them they go on with A and leave out
// T, so after S comes U.
TEST_F(BundlePack, SequenceCharacterFromTheBundlesOnDisk) {
    const std::string stem = "000003E6." + today();
    struct Case {
        const char* what;
        std::string emptied;  // sequence characters of sent (emptied) bundles
        char unsent;          // a waiting bundle with one packet, 0 for none
        bool extended;
        char expected;
        size_t members;
        // Only looked at where a 9 was emptied and the new bundle has another character, which
        // holds for the two extended cases.
        bool emptiedNineRemains;
    };
    const Case cases[] = {
        {"first of the day", "", 0, false, '0', 1, false},
        {"after a sent 3", "3", 0, false, '4', 1, false},
        {"waiting bundle is extended", "012345678", '9', false, '9', 2, false},
        {"emptied 9 is deleted and made anew", "0123456789", 0, false, '9', 1, false},
        {"extended names skip T", "0123456789ABCDEFGHIJKLMNOPQRS", 0, true, 'U', 1, true},
        {"extended names keep an emptied 9", "0123456789", 0, true, 'A', 1, true},
    };
    temp.write("seed.pkt", "seed");
    for (const Case& c : cases) {
        fs::remove_all(outbound());
        fs::create_directory(outbound());
        cfg.mailOptions = c.extended ? kMailExtBundleNames : 0;
        // A file of zero length stands for a bundle that the mailer has sent and truncated.
        for (char e : c.emptied) temp.write("out/" + stem + e, "");
        if (c.unsent) {
            // The seed makes this a valid zip with one member, so adding the packet gives the two
            // members the case expects.
            ASSERT_TRUE(runProgram({"zip", "-j", "-q", outbound(stem + c.unsent), temp.file("seed.pkt")}).succeeded());
        }
        NodeRecord n = node(link, kArchiverZip);
        std::string p = newPacket(link);
        ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0) << c.what;
        const std::string bundle = stem + c.expected;
        EXPECT_EQ(temp.read("out/139c0001.flo"), "#" + outbound(bundle) + "\r\n") << c.what;
        EXPECT_EQ(zipMembers(temp, outbound(bundle)).size(), c.members) << c.what;
        if (c.emptied.find('9') != std::string::npos && c.expected != '9') {
            EXPECT_EQ(fs::exists(outbound(stem + "9")), c.emptiedNineRemains) << c.what;
        }
        // The cases share the same pair of addresses, so an entry left in the table could steer
        // the next case to a bundle that has been wiped.
        bundles.clear();
    }
}

// Several links at once, each with two packets given in turn: side by side the outbound ends as when
// each archiver was waited for, and a link whose archiver fails keeps only its own packets back.
TEST_F(BundlePack, LinksAreBundledSideBySideAsOneAfterTheOther) {
    // The program "false" exits with an error, so link 3, the only one set to this archiver, fails
    // on both its packets.
    setFieldText(cfg.arcCmd[kArchiverArj], "false");
    // Runs the same ten packets from an empty outbound, with or without a job pool, and returns a
    // picture of the result that can be compared: file names with their flow text or zip members,
    // and the size of the bundle table.
    const auto run = [&](ArchiverJobs* jobs) {
        fs::remove_all(outbound());
        fs::create_directory(outbound());
        bundles.clear();
        std::vector<NodeRecord> links;
        for (uint16_t i = 1; i <= 5; ++i) links.push_back(node({2, 5020, i, 0}, i == 3 ? kArchiverArj : kArchiverZip));
        OutboundContext out = context();
        out.jobs = jobs;
        std::vector<int> results;
        // The rounds are the outer loop, so a link's second packet comes while its first may still
        // be with the archiver when jobs are used.
        for (int round = 0; round < 2; ++round)
            for (NodeRecord& n : links) {
                std::string p = newPacket(n.node);
                // The result also comes to done, which the test reads.
                static_cast<void>(bundlePacket(out, p, own, n.node, n, [&](int r) { results.push_back(r); }));
            }
        // Must come before the counts: the results arrive through the callback, and jobs still
        // running would be missing from the list and from the directory.
        if (jobs) jobs->finishAll();
        // Five links with two packets each make ten results: eight successes, and two failures
        // from link 3.
        EXPECT_EQ(std::count(results.begin(), results.end(), 0), 8);
        EXPECT_EQ(std::count(results.begin(), results.end(), 1), 2);
        std::map<std::string, std::string> files;  // name -> flow text or zip members
        for (const std::string& name : outNames()) {
            if (name.size() > 4 && name.substr(name.size() - 4) == ".flo")
                files[name] = temp.read("out/" + name);
            else if (detectArchiveType(outbound(name)) == kArchiverZip)
                for (const std::string& m : zipMembers(temp, outbound(name))) files[name] += m + " ";
            else
                files[name] = "other";
        }
        return std::make_pair(files, bundles.entries.size());
    };
    const auto [oneAfterTheOther, entries] = run(nullptr);
    // Gives the second run the same packet names as the first; otherwise the zip members would
    // differ and the comparison would fail.
    serial = 0;
    ArchiverJobs jobs(4);
    const auto [sideBySide, sideEntries] = run(&jobs);
    EXPECT_EQ(sideBySide, oneAfterTheOther);
    EXPECT_EQ(sideEntries, 4u);
    EXPECT_EQ(entries, 4u);
    // Four bundles with two packets each and their flow files; link 3's two packets wait for a retry.
    int bundles = 0, retries = 0;
    for (const auto& [name, text] : sideBySide) {
        // The first and the last ".pkt " differ only if the text holds at least two. Flow text has
        // none, so both searches return npos and it isn't counted.
        if (text.find(".pkt ") != text.rfind(".pkt ")) ++bundles;  // a zip with two packets
        if (fs::path(name).extension() == ".qqq") ++retries;
        EXPECT_EQ(fs::path(name).extension() == ".bsy", false) << name;
    }
    EXPECT_EQ(bundles, 4);
    EXPECT_EQ(retries, 2);
}

TEST_F(BundlePack, SizeLimitStartsTheNextBundle) {
    cfg.maxBundleSizeKb = 1;
    NodeRecord n = node(link, kArchiverZip);
    std::string p = newPacket(link);
    // Random bytes do not compress, so the first bundle is over 1 KB at once.
    std::string noise;
    // A fixed seed gives the same noise in each run. The top byte of the generator's state is
    // used, as the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // Replaces the contents of the packet just made but keeps its name, so p still points to it.
    temp.write("out/" + fs::path(p).filename().string(), packetBytes(own, link, noise));
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    // A bundle already over the limit isn't kept in the table, so the next packet can't be added
    // to it from there.
    EXPECT_TRUE(bundles.entries.empty());
    p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    const std::string stem = "000003E6." + today();
    // The first bundle is still unsent, yet the second packet gets sequence character 1 because of
    // its size. Both lines stay in the flow file, oldest first.
    EXPECT_EQ(temp.read("out/139c0001.flo"), "#" + outbound(stem + "0") + "\r\n#" + outbound(stem + "1") + "\r\n");
}

TEST_F(BundlePack, NodeOnLineKeepsThePacketForTheNextRun) {
    temp.write("out/139c0001.bsy", "1234");
    NodeRecord n = node(link, kArchiverZip);
    std::string p = newPacket(link);
    // Saved before the call, which renames the packet on disk and also updates p to the new path.
    const std::string backOff = fs::path(p).replace_extension(".qqq");
    EXPECT_EQ(bundlePacket(context(), p, own, link, n), 1);
    EXPECT_EQ(p, backOff);
    EXPECT_EQ(outNames(), (std::vector<std::string>{"139c0001.bsy", fs::path(backOff).filename().string()}));
    // The flag belongs to someone else, so it must be neither removed nor rewritten.
    EXPECT_EQ(temp.read("out/139c0001.bsy"), "1234");
}

TEST_F(BundlePack, FailuresBackOffAndRemoveOurFlag) {
    struct Case {
        const char* what;
        uint8_t archiver;
        std::string zipLine;
    };
    // The last two cases put a working zip line into slot 1, so their failure can only come from
    // the node's archiver type and not from the command.
    const Case cases[] = {
        {"archiver fails", kArchiverZip, "false"},
        {"no command for the type", kArchiverZip, ""},
        {"custom type without command", kArchiverCustom, "zip -j -q %a %f"},
        {"type out of range", 42, "zip -j -q %a %f"},
    };
    for (const Case& c : cases) {
        fs::remove_all(outbound());
        fs::create_directory(outbound());
        setFieldText(cfg.arcCmd[1], c.zipLine);
        NodeRecord n = node(link, c.archiver);
        std::string p = newPacket(link);
        EXPECT_EQ(bundlePacket(context(), p, own, link, n), 1) << c.what;
        // Only the renamed packet may remain: no partial bundle, no flow line for something that
        // doesn't exist, and no busy flag that would block the node later.
        EXPECT_EQ(outNames(), (std::vector<std::string>{fs::path(p).filename().string()})) << c.what;
        EXPECT_EQ(fs::path(p).extension(), ".qqq") << c.what;
    }
}

// Zone 3 differs from our zone 2 and gets the directory out.003 beside the outbound; net 100 and
// node 5 give 00640005. A point gets a directory under the outbound named after its boss node, and
// there its files carry the point number, 00000007 for point 7.
TEST_F(BundlePack, ZoneAndPointDirectories) {
    NodeRecord zoneNode = node({3, 100, 5, 0}, kArchiverZip);
    std::string p = newPacket(zoneNode.node);
    ASSERT_EQ(bundlePacket(context(), p, own, zoneNode.node, zoneNode), 0);
    const std::vector<std::string> zoneFiles = sorted(listDirectory(temp.file("out.003")));
    ASSERT_EQ(zoneFiles.size(), 2u);
    EXPECT_EQ(zoneFiles[0], "00640005.flo");
    // Other zone without "Out-of-zone": the CRC name.
    EXPECT_EQ(zoneFiles[1], crcBaseName(zoneNode.node, own) + "." + today() + "0");

    NodeRecord point = node({2, 5020, 1, 7}, kArchiverZip);
    point.outStatus = 2;  // crash
    p = newPacket(point.node);
    ASSERT_EQ(bundlePacket(context(), p, own, point.node, point), 0);
    const std::vector<std::string> pointFiles = outNames("139c0001.pnt");
    ASSERT_EQ(pointFiles.size(), 2u);
    EXPECT_EQ(pointFiles[0], "00000007.clo");
    EXPECT_EQ(temp.read("out/139c0001.pnt/00000007.clo"), "#" + outbound("139c0001.pnt/" + pointFiles[1]) + "\r\n");
}

TEST_F(BundlePack, ExistingFlowFileOfAnyFlavourIsUsed) {
    // The node would otherwise get a .flo file. The existing line has to survive and the new one
    // goes after it.
    temp.write("out/139c0001.hlo", "^/elsewhere/file\r\n");
    NodeRecord n = node(link, kArchiverZip);
    std::string p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    EXPECT_EQ(temp.read("out/139c0001.hlo"), "^/elsewhere/file\r\n#" + outbound("000003E6." + today() + "0") + "\r\n");
}

TEST_F(BundlePack, UncompressedNodeGetsTheLoosePacket) {
    NodeRecord n = node({3, 100, 5, 0}, kArchiverUnknown);
    std::string p = newPacket(n.node);
    const std::string pkt = fs::path(p).replace_extension(".pkt").filename();
    ASSERT_EQ(bundlePacket(context(), p, own, n.node, n), 0);
    EXPECT_EQ(sorted(listDirectory(temp.file("out.003"))), (std::vector<std::string>{"00640005.flo", pkt}));
    // A loose packet is listed with "^", which tells the mailer to delete it after sending, where
    // bundles are listed with "#" and truncated.
    EXPECT_EQ(temp.read("out.003/00640005.flo"), "^" + temp.file("out.003/" + pkt) + "\r\n");
    EXPECT_TRUE(bundles.entries.empty());
}

TEST_F(BundlePack, ViaNodeNamesAddressesAndFlagsTheBundle) {
    nodes[{5020, 2}] = node({2, 5020, 2, 0}, kArchiverZip);
    cfg.akaList[1].address = {2, 5020, 998, 0};
    // The number counts from 1, so 2 selects akaList[1], address 2:5020/998.
    nodes[{5020, 2}].useAka = 2;
    NodeRecord n = node(link, kArchiverUnknown);  // the via node's compression counts
    n.viaNode = {2, 5020, 2, 0};
    std::string p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    // From 2:5020/998 to 2:5020/2.
    const std::string bundle = "000003E4." + today() + "0";
    EXPECT_EQ(outNames(), (std::vector<std::string>{bundle, "139c0002.flo"}));
    const uint32_t viaNewBundle = nodes[{5020, 2}].lastNewBundle;
    EXPECT_EQ(viaNewBundle, 1700000000u);
    // The time goes into the via node's record, because the bundle is addressed to that node; the
    // link's own record stays as it was.
    EXPECT_EQ(uint32_t{n.lastNewBundle}, 0u);
}

TEST_F(BundlePack, FileBoxTakesThePacketOnly) {
    ::mkdir(temp.file("box").c_str(), 0777);
    NodeRecord n = node(link, kArchiverZip);
    n.fileBox.set(temp.file("box"));
    std::string p = newPacket(link);
    // The extension decides the final name: a "$$$" file becomes .bcl, where a packet becomes
    // .pkt.
    std::string bcl = newPacket(link, "$$$");
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    ASSERT_EQ(bundlePacket(context(), bcl, own, link, n), 0);
    EXPECT_EQ(sorted(listDirectory(temp.file("box"))),
              (std::vector<std::string>{fs::path(p).replace_extension(".pkt").filename().string(),
                                        fs::path(bcl).replace_extension(".bcl").filename().string()}));
    // Files in a box need no flow file and no bundle, even though this node has an archiver set.
    EXPECT_TRUE(outNames().empty());
}

TEST_F(BundlePack, FileAttachMailerGetsOneNetmailPerBundle) {
    cfg.mailer = 0;  // FrontDoor
    NodeRecord n = node(link, kArchiverZip);
    n.outStatus = 4;  // crash/direct
    n.sysopName.set("Jo Link");
    std::string p = newPacket(link), q = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    ASSERT_EQ(bundlePacket(context(), q, own, link, n), 0);
    // The second packet joins the bundle that the first netmail already announces, so no further
    // message is written.
    ASSERT_EQ(attaches.size(), 1u);
    const MessageRecord& m = attaches[0];
    EXPECT_EQ(m.fromName.view(), "ARCmail");
    EXPECT_EQ(m.toName.view(), "Jo Link");
    EXPECT_EQ(m.subject.view(), outbound("000003E6." + today() + "0"));
    // Bits of the FidoNet attribute word: private 0x01, crash 0x02, file attached 0x10, kill after
    // sending 0x80 and local 0x100.
    EXPECT_EQ(m.attribute, 0x0193);
    // The literal is split because a hex escape takes as many hex digits as follow, and the F of
    // FLAGS is one: "\x01F" would be a single character.
    EXPECT_EQ(m.text,
              "\x01"
              "FLAGS TFS DIR\r");
    EXPECT_EQ(m.origin, own);
    EXPECT_EQ(m.destination, link);
}

TEST_F(BundlePack, FrontDoorFlagsOfTheMailerBlockTheNode) {
    cfg.mailer = 0;
    ::mkdir(temp.file("sem").c_str(), 0777);
    setFieldText(cfg.semaphorePath, temp.file("sem") + "/");
    cfg.mailOptions |= kMailBusyFlags;
    const std::string flag = frontDoorFlagName(link);
    NodeRecord n = node(link, kArchiverZip);
    // Our own stale flag is removed and the node is taken.
    temp.write("sem/" + flag, "");
    std::string p = newPacket(link);
    ASSERT_EQ(bundlePacket(context(), p, own, link, n), 0);
    EXPECT_TRUE(listDirectory(temp.file("sem")).empty());
    // The mailer's flag (another letter after the accent) keeps us off.
    const std::string mailerFlag = flag.substr(0, flag.size() - 2) + "BY";
    temp.write("sem/" + mailerFlag, "");
    p = newPacket(link);
    EXPECT_EQ(bundlePacket(context(), p, own, link, n), 1);
    // The mailer's flag is untouched, and none of ours has been left beside it.
    EXPECT_EQ(listDirectory(temp.file("sem")), (std::vector<std::string>{mailerFlag}));
}

TEST_F(BundlePack, QueuedPacketsAreRetried) {
    nodes[{5020, 1}] = node(link, kArchiverZip);
    std::string p = newPacket(link, "qqq");
    // Too short to hold a packet header, so no destination can be read from it. The retry leaves
    // it under its name and still handles the good packet.
    temp.write("out/garbage.QQQ", "short");
    retryQueuedPackets(context());
    EXPECT_EQ(outNames(), (std::vector<std::string>{"000003E6." + today() + "0", "139c0001.flo", "garbage.QQQ"}));
}

}  // namespace

#include "config/run_context.h"
#include "msgbase/msg/msg_header.h"
#include "msgbase/msg/netmail_dir.h"

namespace {

TEST(FileAttachNetmail, WrittenIntoTheNetmailDirectory) {
    OutboundFixture f;
    std::filesystem::create_directory(f.temp.file("netmail"));
    RunContext run;
    run.config = f.cfg;
    // Set in the run's own configuration before the NetmailDirectory is built from it.
    setFieldText(run.config.netmailPath, f.temp.file("netmail") + "/");
    NetmailDirectory netmail(run);
    NodeRecord n = OutboundFixture::node({2, 5020, 1, 0}, 255);
    n.outStatus = 1;  // hold
    // Only the path is needed for the message; the packet file itself is never created here.
    const std::string packet = f.outbound("ab000001.pkt");
    ASSERT_EQ(createFileAttachNetmail(netmailDirectoryWriter(netmail), 64, packet, {2, 5020, 999, 0}, {2, 5020, 1, 0},
                                      n, false),
              0);
    const std::vector<std::string> files = listDirectory(f.temp.file("netmail"));
    ASSERT_EQ(files.size(), 1u);
    const std::string msg = f.temp.read("netmail/" + files[0]);
    // Fatal, since the copy below would read past the end of a shorter message.
    ASSERT_GE(msg.size(), sizeof(MsgHeader));
    MsgHeader header;
    std::memcpy(&header, msg.data(), sizeof header);
    // The length is bounded by the field size, so a subject that fills the field without a
    // terminating zero is still read correctly.
    EXPECT_EQ(std::string(header.subject, strnlen(header.subject, sizeof header.subject)), packet);
    // Compared with the crash message 0x0193 above, the crash bit 0x02 is gone and the hold bit
    // 0x200 is set.
    EXPECT_EQ(uint16_t{header.attribute}, 0x0391);
    EXPECT_NE(msg.find("\x01"
                       "FLAGS KFS\r"),
              std::string::npos);

    // A path that does not fit the subject is refused rather than cut.
    EXPECT_EQ(createFileAttachNetmail(netmailDirectoryWriter(netmail), 64, "/" + std::string(80, 'x'),
                                      {2, 5020, 999, 0}, {2, 5020, 1, 0}, n, false),
              1);
    // The refused call must not leave a second message file, not even a partial one.
    EXPECT_EQ(listDirectory(f.temp.file("netmail")).size(), 1u);
}

}  // namespace
