/*
 * Writes area records to a file in a temporary directory, builds the tosser's area table from them
 * and checks the links, export bits, SEEN-BY AKAs, errors and disconnections that come out. The
 * fixture's write(), load() and storedTags() each open and close the same record file themselves,
 * so a test calls write() first and can then compare the table in memory with what load() left on
 * disk. The last test goes the other way: it sets counters in the loaded table and has
 * stampAreas() write the run times back to the records.
 */
#include <gtest/gtest.h>

#include "config/config_options.h"
#include "config/records/record_file.h"
#include "support/temp_dir.h"
#include "tosser/areas/area_load.h"
#include "tosser/areas/area_save.h"
#include "tosser/routing_fixture.h"

namespace {

// The defaults describe an active area with origin AKA 0, no message base and no links, so a test
// may give the tag alone.
struct AreaSetup {
    const char* tag;
    uint16_t originAka = 0;
    uint16_t options = kAreaActive;
    const char* jamBase = "";
    std::vector<ExportEntry> exports{};
};

struct AreaFileFixture : RoutingFixture {
    AreaFileFixture() {
        config.maxExports = kMinExportsLimit;
        // Slot 3 rather than 0, so that the uplinkIndex of a disconnected area is known to be
        // looked up and not just left at zero.
        config.uplinks[3].uplink = {2, 5020, 1, 0};
        addNode({2, 5020, 1, 0});
        // Use AKA counts from 1: the value 3 is expected as bit 2 of seenByAkas.
        addNode({2, 280, 1, 0}).useAka = 3;
    }

    void write(const std::vector<AreaSetup>& setups) {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path() + "/", RecordFileKind::areas, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        for (size_t i = 0; i < setups.size(); ++i) {
            // The record buffer is reused for each area. Without the zero fill, an area with two
            // exports written after one with seven would keep the last five of its predecessor.
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
            AreaRecord& r = file.areaRecord();
            r.areaName.set(setups[i].tag);
            r.originAka = setups[i].originAka;
            r.options = setups[i].options;
            r.jamBase.set(setups[i].jamBase);
            r.originLine.set("Same origin");
            std::copy(setups[i].exports.begin(), setups[i].exports.end(), file.exportEntries().begin());
            ASSERT_TRUE(file.insertRecord(i));
        }
        ASSERT_TRUE(file.closeRecordFile());
    }

    // Uses EXPECT throughout, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    AreaLoadResult load() {
        RecordFile file;
        EXPECT_EQ(file.openRecordFile(dir.path() + "/", RecordFileKind::areas, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        // The file must be open during the build, as loading can also delete records: areas it
        // disconnects are missing from storedTags() afterwards.
        AreaLoadResult result = buildAreaTable(
            table, file, config, [this](const FtnAddress& a) { return findNode(a); }, fallback);
        EXPECT_TRUE(file.closeRecordFile());
        return result;
    }

    std::vector<std::string> storedTags() {
        RecordFile file;
        std::vector<std::string> tags;
        EXPECT_EQ(file.openRecordFile(dir.path() + "/", RecordFileKind::areas, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        for (size_t n = 0; n < file.recordCount(); ++n)
            if (file.readRecord(n)) tags.emplace_back(file.areaRecord().areaName.view());
        return tags;
    }

    TempDir dir;
    AreaTable table;
};

ExportEntry to(FtnAddress a, uint16_t flags = 0) { return ExportEntry{a, flags}; }

}  // namespace

TEST(AreaLoad, ExportEntriesBecomeLinksAndBits) {
    AreaFileFixture f;
    // Of the seven exports of ONE three become links. The locked entry and the local AKA
    // 2:5020/999 give none, and the zero address ends the list, so 2:280/9 behind it yields
    // neither a link nor a warning.
    f.write({
        {"ONE",
         0,
         kAreaActive,
         "/jam/one",
         {to({2, 280, 1, 0}), to({2, 280, 2, 0}, kExportReadOnly), to({2, 280, 3, 0}, kExportWriteOnly),
          to({2, 280, 4, 0}, kExportLocked), to({2, 5020, 999, 0}), to({0, 0, 0, 0}), to({2, 280, 9, 0})}},
        {"two", 2, kAreaActive, "/jam/two", {to({2, 280, 1, 0}), to({2, 280, 2, 0})}},
    });
    AreaLoadResult result = f.load();
    ASSERT_EQ(result.status, AreaLoadStatus::ok);
    ASSERT_EQ(f.table.areas.size(), 2u);
    // The same node with another origin AKA is another link.
    ASSERT_EQ(f.table.links.size(), 5u);
    const AreaEntry& one = f.table.areas[0];
    EXPECT_EQ(one.linkCount, 3);
    EXPECT_EQ(one.exportBits.get(0), kLinkNormal);
    EXPECT_EQ(one.exportBits.get(1), kLinkReadOnly);
    EXPECT_EQ(one.exportBits.get(2), kLinkWriteOnly);
    // The node's Use AKA 3 joins the SEEN-BY AKAs of the area it receives.
    EXPECT_EQ(one.seenByAkas, 1u << 2);
    // Tags are found regardless of case: the record says "two".
    EXPECT_EQ(f.table.findArea("TWO"), &f.table.areas[1]);
    EXPECT_EQ(f.table.findArea("one"), &f.table.areas[0]);
    EXPECT_EQ(f.table.findArea("THREE"), nullptr);
    // Both records carry the text "Same origin", which is stored once.
    EXPECT_EQ(f.table.originTexts.size(), 1u);
    EXPECT_EQ(f.table.areas[1].exportBits.get(3), kLinkNormal);
    // ONE fills links 0 to 2 and "two" adds 3 and 4, so 2:280/2 is link 1 with origin AKA 0 and
    // link 4 with origin AKA 2.
    EXPECT_EQ(f.table.links.find({2, 280, 2, 0}, 2), 4);
    EXPECT_EQ(f.table.links.find({2, 280, 2, 0}, 0), 1);
    EXPECT_EQ(f.table.links[3].ownAddress, (FtnAddress{1, 100, 5, 0}));
    // Not defined (280/2 twice, 280/3) and the local AKA.
    EXPECT_EQ(result.warnings, 4);
}

TEST(AreaLoad, ConfigurationErrors) {
    {
        AreaFileFixture f;
        // One record with an empty tag fails the whole load, even after a good one.
        f.write({{"GOOD"}, {""}});
        EXPECT_EQ(f.load().status, AreaLoadStatus::emptyTag);
    }
    {
        AreaFileFixture f;
        f.write({{"A", 5}, {"B", 40}});
        EXPECT_EQ(f.load().status, AreaLoadStatus::undefinedOriginAka);
        EXPECT_EQ(areaLoadExitCode(AreaLoadStatus::undefinedOriginAka), 4);
    }
}

TEST(AreaLoad, PassThroughAreaFedOnlyByTheUplinkIsDisconnected) {
    AreaFileFixture f;
    f.config.mgrOptions = kMgrAutoDisconnect;
    const FtnAddress uplink{2, 5020, 1, 0};
    // Each area that must survive misses one condition: HAS.JAM has a message base, LOCAL is
    // marked local, TWO.LINKS has a second link and PASSIVE is not active. The two that match are
    // the first and last records, so deleting one must not make the load miss or hit the wrong
    // other.
    f.write({
        {"FEED.ONLY", 0, kAreaActive, "", {to(uplink)}},
        {"HAS.JAM", 0, kAreaActive, "/jam/x", {to(uplink)}},
        {"LOCAL", 0, kAreaActive | kAreaLocal, "", {to(uplink)}},
        {"TWO.LINKS", 0, kAreaActive, "", {to(uplink), to({2, 280, 1, 0})}},
        {"PASSIVE", 0, 0, "", {to(uplink)}},
        {"ALSO.FEED", 0, kAreaActive, "", {to(uplink)}},
    });
    AreaLoadResult result = f.load();
    ASSERT_EQ(result.status, AreaLoadStatus::ok);
    ASSERT_EQ(result.disconnected.size(), 2u);
    EXPECT_EQ(result.disconnected[0].areaTag, "FEED.ONLY");
    EXPECT_EQ(result.disconnected[0].uplinkIndex, 3);
    EXPECT_EQ(result.disconnected[1].areaTag, "ALSO.FEED");
    // The record is gone from the file, but the area stays in the table for this run, flagged and
    // without export bits.
    const AreaEntry* gone = f.table.findArea("FEED.ONLY");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->options & kAreaDisconnectedNow);
    EXPECT_FALSE(gone->exportBits.any());
    EXPECT_EQ(f.storedTags(), (std::vector<std::string>{"HAS.JAM", "LOCAL", "TWO.LINKS", "PASSIVE"}));

    // Without the setting nothing is touched.
    AreaFileFixture g;
    g.write({{"FEED.ONLY", 0, kAreaActive, "", {to(uplink)}}});
    EXPECT_TRUE(g.load().disconnected.empty());
    EXPECT_EQ(g.storedTags(), (std::vector<std::string>{"FEED.ONLY"}));
}

TEST(AreaSave, OnlyAreasWithCommittedMailAreStamped) {
    AreaFileFixture f;
    f.write({{"MAIL"}, {"QUIET"}, {"DUPS"}});
    ASSERT_EQ(f.load().status, AreaLoadStatus::ok);
    f.table.findArea("MAIL")->tossedCommitted = 1;
    f.table.findArea("MAIL")->tossed = 5;
    f.table.findArea("QUIET")->tossed = 2;  // never committed
    f.table.findArea("DUPS")->dupsCommitted = 1;
    // Different times for the two runs show that each stamps its own field and leaves the other
    // one alone.
    for (AreaRun run : {AreaRun::toss, AreaRun::scan}) {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(f.dir.path() + "/", RecordFileKind::areas, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        ASSERT_TRUE(stampAreas(f.table, file, run, run == AreaRun::toss ? 1111 : 2222));
        ASSERT_TRUE(file.closeRecordFile());
    }
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(f.dir.path() + "/", RecordFileKind::areas, {kMinExportsLimit, false}),
              RecordFileStatus::ok);
    struct Expected {
        uint32_t tossed, scanned;
        uint8_t flags;
    } expected[] = {{1111, 2222, kAreaModified}, {0, 0, 0}, {1111, 2222, kAreaModified}};
    for (size_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(file.readRecord(n));
        const AreaRecord& r = file.areaRecord();
        EXPECT_EQ(uint32_t{r.lastTossed}, expected[n].tossed) << n;
        EXPECT_EQ(uint32_t{r.lastScanned}, expected[n].scanned) << n;
        EXPECT_EQ(r.areaFlags, expected[n].flags) << n;
    }
}
