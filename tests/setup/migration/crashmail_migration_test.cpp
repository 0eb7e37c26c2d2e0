// "TolconfW64 --import-crashmail": the prefs the crashmail tests write become a configuration on which our toss
// of crashmail's packets stores what crashmail stores.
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

// Runs the real TolconfW64 import over crashmail preferences in a temporary system directory and
// judges it by its exit code, its output and the files it leaves. The successful case goes from
// generated prefs to raw node and area records, then gives one packet to both tossers and compares
// the messages they stored. That order matters, because our toss works from the configuration the
// import has just written. The refused cases compare the configuration byte for byte with its
// state before the import.
const FtnAddress kCrashmailAka{2, 5020, 1, 0};
const FtnAddress kLink{2, 5020, 999, 0};

TEST(CrashmailMigration, ItsPrefsImportIntoAConfigurationThatTossesWhatItTosses) {
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    TempDir ourDir;
    TestSystem ours(ourDir.path() + "/");
    ours.writeConfig();
    const std::string prefs = ours.path("crashmail.prefs");
    // The temporary stream is closed at the end of this statement, so the prefs are whole on disk
    // before the import opens them.
    std::ofstream(prefs) << crashmailPrefs(ours.root);  // its directories under our system directory

    const ProgramResult imported = runProgram(ours, "TolconfW64", {"--import-crashmail", prefs});
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    // Only TEST.ECHO counts as an area; the NETMAIL and BAD entries of the same prefs must turn up
    // in the report instead.
    EXPECT_TRUE(has(imported.output, "1 areas, 1 nodes")) << imported.output;
    const std::string report = readFile(ours.path("tolvo-import.txt"));
    for (const char* line : {"NETMAIL \"NETMAIL\"", "AREA \"BAD\"", "LOGFILE", "DUPEFILE"})
        EXPECT_TRUE(has(report, line)) << line << "\n" << report;

    ConfigRecord config{};
    const std::string cfg = readFile(ours.path("tolvo.cfg"));
    // This must stop the test on a mismatch: the memcpy below takes sizeof config bytes and would
    // read past the end of a shorter file.
    ASSERT_EQ(cfg.size(), sizeof config);
    std::memcpy(&config, cfg.data(), sizeof config);
    EXPECT_EQ(config.akaList[0].address, kCrashmailAka);
    EXPECT_EQ(config.akaList[1].address.zone, 0);
    EXPECT_EQ(std::string(config.sysopName), "Test Sysop");
    const auto nodes = records<NodeRecord>(readFile(ours.path("tolvo.nod")), kNodeRecordSize);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].node, kLink);
    EXPECT_EQ(nodes[0].packetPwd.view(), "PKTPW");
    EXPECT_EQ(nodes[0].archiver, 0xFF);  // no packer: loose packets
    // The length of an area record depends on the export limit, so this stride fits only a file
    // written with kMinExportsLimit.
    const auto areas = records<AreaRecord>(readFile(ours.path("tolvo.ar")), areaRecordSize(kMinExportsLimit));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].areaName.view(), "TEST.ECHO");
    EXPECT_EQ(areas[0].jamBase.view(), ours.path("msg/TEST.ECHO"));

    // The same packet for both: from the link to crashmail's AKA with the password.
    const std::string packet = packetFile(
        type2PlusHeader(kLink, kCrashmailAka, "PKTPW"),
        {echoMessage("TEST.ECHO", "first for both", kLink), echoMessage("TEST.ECHO", "second for both", kLink)});
    const TossedByBoth both = tossByBoth(ours, packet);
    ASSERT_EQ(both.crashmailFailure, "");
    ASSERT_EQ(both.ours.exitCode, 0) << both.ours.output;
    const auto& theirs = both.theirs;
    const auto& stored = both.stored;
    ASSERT_EQ(theirs.size(), 2u);
    ASSERT_EQ(stored.size(), theirs.size()) << both.ours.output;
    // Messages are paired by position, so both bases must keep the packet's order. For i = 0 the
    // first body must be found in both texts and the second in neither.
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].from, theirs[i].from);
        EXPECT_EQ(stored[i].to, theirs[i].to);
        EXPECT_EQ(stored[i].subject, theirs[i].subject);
        EXPECT_EQ(stored[i].origin, theirs[i].origin);
        for (const char* body : {"first for both", "second for both"})
            EXPECT_EQ(has(stored[i].text, body), has(theirs[i].text, body)) << body;
    }
    EXPECT_TRUE(std::filesystem::is_empty(ours.path("in")));
}

TEST(CrashmailMigration, AnUnreadableOrAddresslessSourceWritesNothing) {
    TempDir dir;
    TestSystem system(dir.path() + "/");
    system.config.akaList[0] = AkaEntry{};
    system.writeConfig();
    const std::string before = readFile(system.path("tolvo.cfg"));
    std::ofstream(system.path("noaka.prefs")) << "NODE 2:5020/999.0 \"\" \"PW\"\n";
    struct Case {
        std::string file;
        const char* message;
    };
    // The third case names a directory. It is created below, before the loop runs, so that import
    // meets something that exists but is no file to read.
    const Case cases[] = {{system.path("missing.prefs"), "Can't find"},
                          {system.path("noaka.prefs"), "gives no address"},
                          {system.path("in"), "Can't read"}};
    std::filesystem::create_directories(system.path("in"));
    for (const Case& c : cases) {
        const ProgramResult r = runProgram(system, "TolconfW64", {"--import-crashmail", c.file});
        EXPECT_EQ(r.exitCode, 4) << r.output;
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        EXPECT_TRUE(has(r.output, "Nothing was written")) << r.output;
        // The cases share one system, so anything a refused import wrote would also show in the
        // cases after it.
        EXPECT_EQ(readFile(system.path("tolvo.cfg")), before);
        EXPECT_FALSE(std::filesystem::exists(system.path("tolvo.nod")));
    }
}

}  // namespace
