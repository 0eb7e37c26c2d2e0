// The in-place write-back ranges and the merge of a run's uplink changes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_write_back.h"

TEST(ConfigWriteBack, RangesCoverExactlyTheSerialAndTheUplinkTable) {
    ConfigRecord cfg{};
    cfg.lastMsgIdSerial = 0x11223344;
    cfg.uplinks[0].uplink.zone = 0x0201;
    cfg.uplinks[31].reservedAt56[7] = 0x99;
    cfg.versionMinor = 94;  // neighbours must not leak into either range
    cfg.internetOptions = 0xFFFF;
    cfg.reservedAt6208[959] = 0xEE;
    cfg.reservedAt9216[0] = 0xEE;

    const auto serial = configRangeBytes(cfg, kMsgIdSerialRange);
    const std::array<std::byte, 4> wantSerial{std::byte{0x44}, std::byte{0x33}, std::byte{0x22}, std::byte{0x11}};
    EXPECT_TRUE(std::equal(serial.begin(), serial.end(), wantSerial.begin(), wantSerial.end()));

    const auto table = configRangeBytes(cfg, kUplinkTableRange);
    // This is 32 entries of 64 bytes. The first byte is the low half of zone 0x0201 and the last
    // is byte 63 of entry 31; a shifted range would show a neighbour's 0xEE at one end.
    ASSERT_EQ(table.size(), 2048u);
    EXPECT_EQ(table.front(), std::byte{0x01});
    EXPECT_EQ(table.back(), std::byte{0x99});
}

TEST(ConfigWriteBack, ToolsWriteTheSerialOnlyWhenOneWasLoadedAndItMoved) {
    struct Case {
        uint32_t atLoad, now;
        bool write;
    };
    // A serial of 0 at load counts as none loaded, so 0 to 5 is not written. Otherwise any
    // difference counts, not just growth: 0xFFFFFFFF to 0 has wrapped round and is written.
    const Case cases[] = {{0, 0, false}, {0, 5, false}, {5, 5, false}, {5, 6, true}, {0xFFFFFFFF, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(toolsWriteBackSerial(c.atLoad, c.now), c.write) << c.atLoad << "->" << c.now;
}

namespace {

// The uplink table as loaded at the start of the run.
ConfigRecord startOfRun() {
    // Uplinks 2:5000/1 to 2:5003/1 get the lists list0.txt to list3.txt. The other entries stay
    // zero, which leaves entry 4 free for a later addition.
    ConfigRecord cfg{};
    for (int i = 0; i < 4; ++i) {
        cfg.uplinks[i].uplink = {2, static_cast<uint16_t>(5000 + i), 1, 0};
        setFieldText(cfg.uplinks[i].areaFixProg, "AreaFix");
        setFieldText(cfg.uplinks[i].areasFileName, "list" + std::to_string(i) + ".txt");
    }
    return cfg;
}

// An owned copy, since the merge changes the table in place and must not reach the record it came
// from.
std::vector<std::byte> tableOf(const ConfigRecord& cfg) {
    const auto t = configRangeBytes(cfg, kUplinkTableRange);
    return {t.begin(), t.end()};
}

// Copied out with memcpy because the vector holds plain bytes and no UplinkEntry object. Changing
// the result does not change the table.
UplinkEntry entryOf(const std::vector<std::byte>& table, int i) {
    UplinkEntry e;
    std::memcpy(&e, table.data() + i * sizeof(UplinkEntry), sizeof e);
    return e;
}

}  // namespace

TEST(ConfigWriteBack, MergeKeepsEditsMadeDuringTheRunAndAddsOnlyTheRunsNewListNames) {
    const ConfigRecord atLoad = startOfRun();

    // This run received BCL files from uplinks 0, 1 and 2.
    ConfigRecord now = atLoad;
    setFieldText(now.uplinks[0].areasFileName, "0000abcd.bcl");
    setFieldText(now.uplinks[1].areasFileName, "0000abce.bcl");
    setFieldText(now.uplinks[2].areasFileName, "0000abcf.bcl");

    // Meanwhile the setup program saved: a new password for 0, entry 2 replaced by another
    // uplink, a new list name for 3 (which this run did not touch), and a new entry 4.
    ConfigRecord disk = atLoad;
    setFieldText(disk.uplinks[0].areaFixPwd, "NEWPWD");
    disk.uplinks[2].uplink = {1, 1, 1, 0};
    setFieldText(disk.uplinks[3].areasFileName, "edited.txt");
    disk.uplinks[4].uplink = {2, 9999, 9, 0};
    std::vector<std::byte> fresh = tableOf(disk);

    // The difference between atLoad and now tells what this run changed; that alone goes into the
    // fresh table. The span has a fixed extent, so the vector must hold exactly 2048 bytes.
    const UplinkMergeResult r =
        mergeUplinkChanges(std::span<std::byte, 2048>(fresh.data(), 2048), atLoad.uplinks, now.uplinks);
    // Entries 0 and 1 are replaced. Entry 2 changed in this run but has another address on disk,
    // so it is skipped; entry 3 did not change in this run and counts in neither.
    EXPECT_EQ(r.replaced, 2);
    EXPECT_EQ(r.skipped, 1);

    EXPECT_EQ(fieldText(entryOf(fresh, 0).areasFileName), "0000abcd.bcl");
    EXPECT_EQ(fieldText(entryOf(fresh, 0).areaFixPwd), "NEWPWD");
    EXPECT_EQ(fieldText(entryOf(fresh, 1).areasFileName), "0000abce.bcl");
    EXPECT_EQ(fieldText(entryOf(fresh, 2).areasFileName), "list2.txt") << "entry now holds another uplink";
    EXPECT_EQ(entryOf(fresh, 2).uplink, (FtnAddress{1, 1, 1, 0}));
    EXPECT_EQ(fieldText(entryOf(fresh, 3).areasFileName), "edited.txt");
    EXPECT_EQ(entryOf(fresh, 4).uplink, (FtnAddress{2, 9999, 9, 0}));

    // Apart from the two names the table is what the setup program saved.
    std::vector<std::byte> expected = tableOf(disk);
    // All 13 bytes are copied, so the zeros behind the name are compared too. Entry 1 starts 64
    // bytes in.
    std::memcpy(expected.data() + offsetof(UplinkEntry, areasFileName), now.uplinks[0].areasFileName, 13);
    std::memcpy(expected.data() + 64 + offsetof(UplinkEntry, areasFileName), now.uplinks[1].areasFileName, 13);
    EXPECT_EQ(fresh, expected);
}

TEST(ConfigWriteBack, MergeWithoutChangesLeavesTheTableAlone) {
    const ConfigRecord atLoad = startOfRun();
    ConfigRecord disk = atLoad;
    // This name differs on disk only. A merge that compared the disk with the run would put
    // list1.txt back.
    setFieldText(disk.uplinks[1].areasFileName, "byhand.txt");
    std::vector<std::byte> fresh = tableOf(disk);
    const UplinkMergeResult r =
        mergeUplinkChanges(std::span<std::byte, 2048>(fresh.data(), 2048), atLoad.uplinks, atLoad.uplinks);
    EXPECT_EQ(r.replaced, 0);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(fresh, tableOf(disk));
}
