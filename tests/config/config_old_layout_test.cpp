// The older 8 KB layout: upgrade on load and the copy written back in that layout.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_old_layout.h"
#include "config/config_setup_load.h"

namespace {

struct OldRange {
    std::size_t offset, length;
};

// Every range of the old layout that moves.
const OldRange kOldRanges[] = {
    {46, 160},  {206, 22},   {2131, 22}, {2153, 11}, {2164, 22}, {2186, 44}, {2230, 11}, {2241, 11},  {2252, 22},
    {2274, 66}, {2340, 143}, {2483, 22}, {2505, 22}, {2527, 11}, {2538, 22}, {3271, 11}, {3282, 11},  {3293, 22},
    {3315, 44}, {3359, 22},  {3381, 44}, {3425, 22}, {3447, 44}, {3491, 22}, {3513, 22}, {3535, 561},
};

void putU16(std::vector<std::byte>& b, std::size_t offset, uint16_t v) {
    b[offset] = std::byte(v & 0xFF);
    b[offset + 1] = std::byte(v >> 8);
}

// An old file with a non-zero pattern in every moving range; the rest is zero apart from the
// version and values the fix-ups would change.
std::vector<std::byte> oldFile() {
    std::vector<std::byte> b(kOldLayoutMaxSize, std::byte{0});
    b[1] = std::byte{94};
    putU16(b, 42, 64);   // maxExports
    putU16(b, 270, 45);  // maxMsgSizeKb
    for (const OldRange& r : kOldRanges)
        for (std::size_t i = 0; i < r.length; ++i)
            b[r.offset + i] = std::byte(static_cast<uint8_t>(0x20 + (r.offset + i) % 90));
    return b;
}

}  // namespace

TEST(OldLayout, UpgradeMovesEachOldPlaceToItsCurrentPlace) {
    std::vector<std::byte> file = oldFile();
    // Main address 2:280/1, fakenet 7; AKA 15 3:633/2.5.
    putU16(file, 46, 2), putU16(file, 48, 280), putU16(file, 50, 1), putU16(file, 52, 0), putU16(file, 54, 7);
    putU16(file, 46 + 150, 3), putU16(file, 46 + 152, 633), putU16(file, 46 + 154, 2), putU16(file, 46 + 156, 5);
    putU16(file, 206 + 20, 42);                      // netmail board of AKA 10
    std::memcpy(&file[3535 + 510], "AKA ten\0", 8);  // comment of AKA 10
    putU16(file, 2164 + 4, 300);                     // template level of AKA 2
    file[2186 + 4 * 10 + 3] = std::byte{0xAB};       // template flag D of AKA 10
    file[3315 + 4 * 3] = std::byte{0xCD};            // read flag A of AKA 3
    putU16(file, 3425 + 2 * 9, 65000);               // SysOp level of AKA 9
    std::memcpy(&file[2048], "/old/", 5);            // aeOldCfgPath

    const SetupConfigLoad load = setupConfigFromFile(file, 0);
    const ConfigRecord& cfg = load.record;
    EXPECT_TRUE(load.changed);
    EXPECT_EQ(cfg.akaList[0].address, (FtnAddress{2, 280, 1, 0}));
    EXPECT_EQ(cfg.akaList[0].fakenet, 7);
    EXPECT_EQ(cfg.akaList[15].address, (FtnAddress{3, 633, 2, 5}));
    EXPECT_EQ(cfg.akaList[16].address.zone, 0);
    EXPECT_EQ(cfg.netmailBoard[10], 42);
    EXPECT_EQ(cfg.netmailBoard[11], 0);
    EXPECT_EQ(fieldText(cfg.netBoardComment[10]), "AKA ten");
    EXPECT_EQ(cfg.netBoardTemplateSec.level[2], 300);
    EXPECT_EQ(cfg.netBoardTemplateSec.entry[10].flags[3], 0xAB);
    EXPECT_EQ(cfg.netBoardReadSec.entry[3].flags[0], 0xCD);
    EXPECT_EQ(cfg.netBoardSysopSec.level[9], 65000);
    for (int a = 0; a < kAkaCount; ++a)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(cfg.netBoardReadSec.entry[a].notFlags[j], 0) << a;

    const auto bytes = configBytes(cfg);
    for (const OldRange& r : kOldRanges)
        for (std::size_t i = 0; i < r.length; ++i)
            ASSERT_EQ(bytes[r.offset + i], std::byte{0}) << "old place " << r.offset + i << " not cleared";
    EXPECT_EQ(fieldText(cfg.aeOldCfgPath), "");
}

TEST(OldLayout, CopyBackRestoresTheOldFile) {
    const std::vector<std::byte> file = oldFile();
    SetupConfigLoad load = setupConfigFromFile(file, 0);
    std::vector<std::byte> copy = oldLayoutCopy(load.record);
    ASSERT_EQ(copy.size(), kOldLayoutMaxSize);
    EXPECT_EQ(copy, file);

    // The copy leaves the record itself untouched.
    const auto bytes = configBytes(load.record);
    EXPECT_EQ(bytes[46], std::byte{0});
}

TEST(OldLayout, CopyPointsUplinksAtAddressesItCannotHoldToTheMainAddress) {
    ConfigRecord cfg{};
    cfg.uplinks[0].originAka = 15;
    cfg.uplinks[1].originAka = 16;
    cfg.uplinks[2].originAka = 31;
    const std::vector<std::byte> copy = oldLayoutCopy(cfg);
    const std::size_t originAka = offsetof(ConfigRecord, uplinks) + offsetof(UplinkEntry, originAka);
    EXPECT_EQ(copy[originAka], std::byte{15});
    EXPECT_EQ(copy[originAka + 64], std::byte{0});
    EXPECT_EQ(copy[originAka + 128], std::byte{0});
    EXPECT_EQ(cfg.uplinks[1].originAka, 16);
}
