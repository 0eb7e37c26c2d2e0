#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "outbound_fixture.h"
#include "platform/directory.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/outbound_purge.h"
#include "transport/bundles/outgoing_backup.h"

namespace {

namespace fs = std::filesystem;

// Tuesday (2) is "today" for purgeSentBundles.
class OutboundPurge : public ::testing::Test, protected OutboundFixture {
protected:
    void SetUp() override {
        temp.write("out/aaaa0001.tu0", "");      // today, empty
        temp.write("out/aaaa0002.TU1", "data");  // today, waiting
        temp.write("out/aaaa0003.mo0", "");      // other day, sent
        temp.write("out/aaaa0004.FR3", "data");  // other day, waiting
        temp.write("out/aaaa0005.pkt", "");      // no bundle
    }
    std::vector<std::string> names(const std::string& dir) { return sorted(listDirectory(dir)); }
};

TEST_F(OutboundPurge, OnlyEmptyBundlesOfOtherDaysGo) {
    BundleTable table;
    purgeSentBundles(outbound(), 3, table, 2);
    EXPECT_EQ(names(outbound()),
              (std::vector<std::string>{"aaaa0001.tu0", "aaaa0002.TU1", "aaaa0004.FR3", "aaaa0005.pkt"}));
}

TEST_F(OutboundPurge, DBridgeKeepsOnlyTheRunsBundles) {
    BundleTable table;
    table.entries.push_back({"AAAA0002.TU1", {}, {}});
    table.entries.push_back({"AAAA0004.FR3", {}, {}});
    temp.write("out/aaaa0006.tu2", "data");  // today, not in the table: emptied
    temp.write("out/aaaa0007.we0", "data");  // other day, not in the table: removed
    purgeSentBundles(outbound(), 2, table, 2);
    EXPECT_EQ(names(outbound()), (std::vector<std::string>{"aaaa0001.tu0", "aaaa0002.TU1", "aaaa0004.FR3",
                                                           "aaaa0005.pkt", "aaaa0006.tu2"}));
    EXPECT_EQ(temp.read("out/aaaa0006.tu2"), "");
    EXPECT_EQ(temp.read("out/aaaa0002.TU1"), "data");
}

TEST_F(OutboundPurge, ZoneAndPointDirectoriesOfFlowFileMailers) {
    // Every day but today counts as another day, so an empty bundle of some other day goes.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const char* days[] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
    const std::string otherDay = days[(t.tm_wday + 3) % 7];
    for (const char* d :
         {"out.003", "OUT.0A1", "out.3", "out.003/00640005.pnt", "out/139c0001.pnt", "out/139c0002.pnt"})
        fs::create_directories(temp.file(d));
    for (const char* d : {"out.003", "OUT.0A1", "out.3", "out.003/00640005.pnt", "out/139c0001.pnt"})
        temp.write(std::string(d) + "/bbbb0001." + otherDay + "0", "");
    temp.write("out/139c0002.pnt/00000001.flo", "#x\r\n");
    purgeOutbound(cfg, BundleTable{});
    EXPECT_TRUE(names(temp.file("out.003")).empty());  // its point directory was emptied and removed
    EXPECT_TRUE(names(temp.file("OUT.0A1")).empty());
    EXPECT_EQ(names(temp.file("out.3")).size(), 1u);  // not a zone directory
    EXPECT_FALSE(fs::exists(temp.file("out/139c0001.pnt")));
    EXPECT_TRUE(fs::exists(temp.file("out/139c0002.pnt/00000001.flo")));
}

TEST_F(OutboundPurge, BackupCopiesUnderTheSameName) {
    EXPECT_TRUE(backupOutgoingFile(cfg, outbound("aaaa0002.TU1")));  // no backup directory: nothing to do
    fs::create_directory(temp.file("backup"));
    setFieldText(cfg.outboundBackupPath, temp.file("backup") + "/");
    temp.write("backup/aaaa0002.TU1", "old");
    EXPECT_TRUE(backupOutgoingFile(cfg, outbound("aaaa0002.TU1")));
    EXPECT_EQ(temp.read("backup/aaaa0002.TU1"), "data");
    EXPECT_FALSE(backupOutgoingFile(cfg, outbound("missing.pkt")));
}

}  // namespace
