// "TolconfW64 --import-fidoconfig": links with their passwords and packers, JAM, pass-through and other areas,
// include files; the configuration it gives tosses crashmail's packets as crashmail does and forwards the
// pass-through area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "platform/file_ops.h"
#include "stored_records.h"
#include "support/crashmail.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"
#include "transport/packet_builder.h"

namespace {

// Imports a small fidoconfig tree with the real TolconfW64 and checks the result at three depths:
// the stored records, the behaviour of a toss, and refusal of bad includes. The fixture writes a
// fresh configuration, the directories and the fidoconfig files for each test, so each test runs
// its own import and depends on no other. The toss test needs the import to succeed first, since
// the toss follows the imported nodes and areas. Expected values in the tests mirror the text
// written in SetUp, so a change there must be carried into them.
const FtnAddress kUs{2, 5020, 1, 0};
const FtnAddress kFeed{2, 5020, 999, 0};
const FtnAddress kDownlink{2, 5020, 998, 0};

class FidoconfigMigration : public ::testing::Test {
protected:
    void SetUp() override {
        system.writeConfig();
        for (const char* sub : {"in", "cmout", "msg", "conf"}) std::filesystem::create_directories(system.path(sub));
        // Each line here stands for a case checked later: an include named relative to conf/,
        // keywords in mixed case, TEST.ECHO listed twice with different capitals, an origin
        // address that is not ours, a base type other than JAM, and a comment after an entry. The
        // -r follows 2:5020/998 and must mark that link alone.
        std::ofstream(system.path("conf/config"))
            << "# our node\n"
               "Address 2:5020/1@fidonet\n"
               "sysop Fido Sysop\n"
               "inbound "
            << system.path("in")
            << "\n"
               "outbound "
            << system.path("cmout")
            << "\n"
               "logFileDir /var/log/husky\n"
               "include links.cfg\n"
               "EchoArea TEST.ECHO "
            << system.path("msg/TEST.ECHO")
            << " -b Jam -d \"The test echo\" -p 30 2:5020/999 2:5020/998 -r\n"
               "echoarea pass.echo passthrough -g B -a 2:5020/7 2:5020/999 2:5020/998\n"
               "EchoArea Test.Echo passthrough 2:5020/998\n"
               "echoArea SQUISH.ECHO "
            << system.path("msg/sq")
            << " -b Squish 2:5020/999  # kept as pass-through\n"
               "netmailArea NetmailArea "
            << system.path("msg/netmail") << " -b Jam\n";
        // The feed has one password for everything, while the downlink has separate ones for
        // packets and areafix. Their packers also differ: zip has an archiver number in the node
        // record, 7z ends as 0xFF.
        std::ofstream(system.path("conf/links.cfg")) << "link Feed Sysop\n"
                                                        "aka 2:5020/999\n"
                                                        "password PKTPW\n"
                                                        "packer zip\n"
                                                        "link Down Sysop\n"
                                                        "aka 2:5020/998\n"
                                                        "pktPwd DOWN\n"
                                                        "areafixPwd AFIX\n"
                                                        "echoMailFlavour hold\n"
                                                        "packer 7z\n";
    }
    // Must stay declared before system, whose initializer uses dir.path(); members are initialized
    // in order of declaration.
    TempDir dir;
    TestSystem system{dir.path() + "/"};
};

TEST_F(FidoconfigMigration, LinksAreasAndIncludesBecomeNodesAndAreas) {
    const ProgramResult r = runProgram(system, "TolconfW64", {"--import-fidoconfig", system.path("conf/config")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Four echo area lines make three areas because the second Test.Echo is dropped, and the
    // netmail area is reported, not counted.
    EXPECT_TRUE(has(r.output, "3 areas, 2 nodes")) << r.output;

    const auto nodes = records<NodeRecord>(readFile(system.path("tolvo.nod")), kNodeRecordSize);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].node, kDownlink);  // address order
    EXPECT_EQ(nodes[0].packetPwd.view(), "DOWN");
    EXPECT_EQ(nodes[0].areaMgrPwd.view(), "AFIX");
    EXPECT_EQ(nodes[0].outStatus, kOutStatusHold);
    EXPECT_EQ(nodes[0].archiver, 0xFF);  // no 7z here: loose packets
    EXPECT_EQ(nodes[0].sysopName.view(), "Down Sysop");
    EXPECT_EQ(nodes[1].node, kFeed);
    EXPECT_EQ(nodes[1].packetPwd.view(), "PKTPW");
    // The plain password of this link fills both fields, since links.cfg gives it neither pktPwd
    // nor areafixPwd.
    EXPECT_EQ(nodes[1].areaMgrPwd.view(), "PKTPW");
    EXPECT_EQ(nodes[1].archiver, 1);  // ZIP

    const auto areas = records<AreaRecord>(readFile(system.path("tolvo.ar")), areaRecordSize(kMinExportsLimit));
    ASSERT_EQ(areas.size(), 3u);
    // Names are stored in capitals and sorted, so pass.echo comes first although TEST.ECHO opens
    // the source file.
    EXPECT_EQ(areas[0].areaName.view(), "PASS.ECHO");
    EXPECT_TRUE(areas[0].jamBase.empty());
    // Group B is the second letter and takes bit 1, so the mask is 2. The unary plus passes a
    // plain number to the macro instead of a reference to the record's member.
    EXPECT_EQ(+areas[0].groupMask, 1u << 1);
    EXPECT_EQ(areas[1].areaName.view(), "SQUISH.ECHO");
    EXPECT_TRUE(areas[1].jamBase.empty());
    EXPECT_EQ(areas[2].areaName.view(), "TEST.ECHO");
    // A path here shows that the first of the two TEST.ECHO lines won, as the second one was
    // passthrough and would have left it empty.
    EXPECT_EQ(areas[2].jamBase.view(), system.path("msg/TEST.ECHO"));
    EXPECT_EQ(areas[2].comment.view(), "The test echo");
    EXPECT_EQ(+areas[2].daysOld, 30);
    const std::string ar = readFile(system.path("tolvo.ar"));
    ExportEntry first{}, second{};
    // TEST.ECHO is record 2: skip the 50-byte header, two whole records and its own fixed part to
    // reach its first export entry. The next entry follows kExportEntrySize bytes later.
    const size_t testEcho = 50 + 2 * areaRecordSize(kMinExportsLimit) + kAreaFixedSize;
    std::memcpy(&first, ar.data() + testEcho, sizeof first);
    std::memcpy(&second, ar.data() + testEcho + kExportEntrySize, sizeof second);
    EXPECT_EQ(first.address, kFeed);
    EXPECT_EQ(+first.flags, 0);
    EXPECT_EQ(second.address, kDownlink);
    EXPECT_EQ(+second.flags, kExportReadOnly);

    const std::string report = readFile(system.path("tolvo-import.txt"));
    // What the import leaves out or changes must be named in the report, so nothing from the
    // source disappears silently.
    for (const char* line :
         {"logFileDir", "SQUISH.ECHO", "netmailArea", "packer 7z",
          "TEST.ECHO: listed more than once: the first is taken", "2:5020/7: not one of the addresses"})
        EXPECT_TRUE(has(report, line)) << line << "\n" << report;
}

TEST_F(FidoconfigMigration, TheImportedConfigurationTossesAsCrashmailDoes) {
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    const ProgramResult r = runProgram(system, "TolconfW64", {"--import-fidoconfig", system.path("conf/config")});
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // The sender and password are those of the imported feed link. Crashmail runs with its own
    // generated prefs, so only TEST.ECHO is compared between the two.
    const std::string packet = packetFile(
        type2PlusHeader(kFeed, kUs, "PKTPW"),
        {echoMessage("TEST.ECHO", "stored by both", kFeed), echoMessage("PASS.ECHO", "passing through", kFeed)});
    const TossedByBoth both = tossByBoth(system, packet);
    ASSERT_EQ(both.crashmailFailure, "");
    ASSERT_EQ(both.ours.exitCode, 0) << both.ours.output;
    const auto& theirs = both.theirs;
    const auto& stored = both.stored;
    ASSERT_EQ(theirs.size(), 1u);
    ASSERT_EQ(stored.size(), 1u) << both.ours.output;
    EXPECT_EQ(stored[0].from, theirs[0].from);
    EXPECT_EQ(stored[0].subject, theirs[0].subject);
    EXPECT_EQ(stored[0].origin, theirs[0].origin);
    EXPECT_TRUE(has(stored[0].text, "stored by both") && has(theirs[0].text, "stored by both"));
    // Both areas go on to the downlink; the pass-through one is stored nowhere.
    std::vector<std::string> forwarded;
    // Forwarded mail is looked for under plain .pkt names and under three-letter extensions ending
    // in "ut", such as .out or .hut.
    for (const char* mask : {"*.pkt", "*.?ut"})
        for (const StoredMessage& m : packetMessages(system.path("cmout/"), mask)) forwarded.push_back(m.text);
    // Both areas also export to 2:5020/999, the sender; a copy sent back to it would raise this
    // count above two.
    ASSERT_EQ(forwarded.size(), 2u) << both.ours.output;
    // The texts are joined because their order depends on the masks and the file names, not on the
    // packet.
    EXPECT_TRUE(has(forwarded[0] + forwarded[1], "passing through"));
}

TEST_F(FidoconfigMigration, IncludesThatLoopOrAreMissingWriteNothing) {
    // Both files begin with a valid address, so the refusal comes from the include and not from a
    // missing address.
    std::ofstream(system.path("conf/loop")) << "address 2:5020/1\ninclude loop\n";
    std::ofstream(system.path("conf/broken")) << "address 2:5020/1\ninclude nowhere.cfg\n";
    const std::string before = readFile(system.path("tolvo.cfg"));
    // std::pair deduces const char* for each literal, which gives both elements the one type that
    // the braced list needs despite their different lengths.
    for (const auto& [file, message] :
         {std::pair{"conf/loop", "includes itself"}, std::pair{"conf/broken", "Can't find"}}) {
        const ProgramResult r = runProgram(system, "TolconfW64", {"--import-fidoconfig", system.path(file)});
        EXPECT_EQ(r.exitCode, 4) << r.output;
        EXPECT_TRUE(has(r.output, message)) << r.output;
        EXPECT_EQ(readFile(system.path("tolvo.cfg")), before);
        EXPECT_FALSE(std::filesystem::exists(system.path("tolvo.ar")));
    }
}

}  // namespace
