/*
 * Checks how area records of older layouts are brought up to date after loading. The tests fill a
 * zeroed byte buffer and look at it both by byte offset and through AreaRecord, a view onto the
 * same bytes, so they pin the stored layout as well as the values. adjustLoadedArea repairs single
 * fields and may run again on its own result; upgradeExportLayout moves whole blocks and needs the
 * buffer at its new size.
 */
#include "config/records/area_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The size depends on maxExports because the record carries its export entries.
std::vector<uint8_t> blankRecord(unsigned maxExports = 64) {
    return std::vector<uint8_t>(areaRecordSize(maxExports), 0);
}

}  // namespace

TEST(AreaAdjust, ForcesTerminatorsAndLimits) {
    std::vector<uint8_t> bytes = blankRecord();
    // Each fill runs to the last byte of its field: 55 + 51 - 1 = 105, 111 + 61 - 1 = 171 and 174
    // + 59 - 1 = 232. Those bytes must become 0, which costs one character, so 51 become 50.
    std::memset(bytes.data() + 55, 'c', 51);   // comment without terminator
    std::memset(bytes.data() + 111, 'j', 61);  // jamBase
    std::memset(bytes.data() + 174, 'o', 59);  // originLine
    AreaRecord& area = areaRecordIn(bytes);
    area.originAka = 40;
    area.groupMask = 0xFC000004;
    // 'Y' marks the flags as already in the current order, which keeps the swap out of this test.
    area.securityOrder = 'Y';
    adjustLoadedArea(area);
    EXPECT_EQ(bytes[105], 0);
    EXPECT_EQ(bytes[171], 0);
    EXPECT_EQ(bytes[232], 0);
    EXPECT_EQ(area.comment.view(), std::string(50, 'c'));
    EXPECT_EQ(area.jamBase.size(), 60u);
    EXPECT_EQ(area.originLine.size(), 58u);
    EXPECT_EQ(bytes[233 + 2], 0x04) << "groupMask follows originAka untouched";
    // The plus passes a value instead of a reference to a field at an odd offset. 40 is cut to 32,
    // and the mask loses its top six bits.
    EXPECT_EQ(+area.originAka, 32);
    EXPECT_EQ(+area.groupMask, 0x00000004u);

    area.originAka = 31;
    adjustLoadedArea(area);
    EXPECT_EQ(+area.originAka, 31);
}

TEST(AreaAdjust, OldSeenByAkasMoveOnlyIntoAnEmptyMask) {
    std::vector<uint8_t> bytes = blankRecord();
    AreaRecord& area = areaRecordIn(bytes);
    area.securityOrder = 'Y';
    area.oldSeenByAkas = 0x0006;
    adjustLoadedArea(area);
    EXPECT_EQ(+area.seenByAkas, 0x0006u);
    EXPECT_EQ(+area.oldSeenByAkas, 0);

    // The new mask already has a value, so it wins and the old field is left as it is.
    area.seenByAkas = 0x00010000;
    area.oldSeenByAkas = 0x0001;
    adjustLoadedArea(area);
    EXPECT_EQ(+area.seenByAkas, 0x00010000u);
    EXPECT_EQ(+area.oldSeenByAkas, 0x0001);
}

TEST(AreaAdjust, SecurityFlagsComeIntoTheCurrentOrderOnce) {
    // The zeroed record has no 'Y' in securityOrder, which is what makes the first adjustment swap
    // the flags; it then sets the 'Y' that stops the second.
    std::vector<uint8_t> bytes = blankRecord();
    AreaRecord& area = areaRecordIn(bytes);
    const uint8_t notFlags[4] = {1, 2, 3, 4};
    const uint8_t flags[4] = {5, 6, 7, 8};
    for (SecurityEntry* e : {&area.readSec, &area.writeSec, &area.sysopSec}) {
        e->level = 10;
        std::memcpy(e->flags, notFlags, 4);  // older order: not-flags first
        std::memcpy(e->notFlags, flags, 4);
    }
    adjustLoadedArea(area);
    EXPECT_EQ(area.securityOrder, 'Y');
    for (SecurityEntry* e : {&area.readSec, &area.writeSec, &area.sysopSec}) {
        EXPECT_EQ(+e->level, 10);
        EXPECT_EQ(std::memcmp(e->flags, flags, 4), 0);
        EXPECT_EQ(std::memcmp(e->notFlags, notFlags, 4), 0);
    }
    adjustLoadedArea(area);  // already current: no second swap
    EXPECT_EQ(std::memcmp(area.readSec.flags, flags, 4), 0);
}

TEST(AreaAdjust, ExportUpgradeMovesOldAddressesIntoEntries) {
    const unsigned maxExports = 100;
    std::vector<uint8_t> bytes = blankRecord(maxExports);
    // Older layout: 64 plain addresses at 247, then the moved fields at 759-1023.
    for (uint16_t j = 0; j < 64; ++j) {
        // 64 addresses of 8 bytes fill 247 to 758, right up to the moved fields. Those fields go
        // to 247 to 511, over the first old addresses, so the addresses must be saved before that
        // move.
        FtnAddress a{2, 280, static_cast<uint16_t>(j + 1), 0};
        std::memcpy(bytes.data() + 247 + 8 * j, &a, 8);
    }
    for (size_t i = 0; i < 265; ++i) bytes[759 + i] = static_cast<uint8_t>(i + 1);
    std::memset(bytes.data() + 1024, 0xEE, bytes.size() - 1024);  // leftovers behind the old record
    upgradeExportLayout(bytes, maxExports);
    for (size_t i = 0; i < 265; ++i) ASSERT_EQ(bytes[247 + i], static_cast<uint8_t>(i + 1)) << i;
    std::span<ExportEntry> exports = exportEntriesIn(bytes, maxExports);
    for (uint16_t j = 0; j < 64; ++j) {
        EXPECT_EQ(exports[j].address, (FtnAddress{2, 280, static_cast<uint16_t>(j + 1), 0}));
        EXPECT_EQ(+exports[j].flags, 0);
    }
    // The entries beyond the old 64 must read as empty, not as the 0xEE bytes that lay there.
    for (unsigned j = 64; j < maxExports; ++j) EXPECT_EQ(exports[j].address.zone, 0) << j;
    EXPECT_TRUE(areaRecordIn(bytes).options & kAreaBbsExport);
}
