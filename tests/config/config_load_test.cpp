// Version acceptance, load-time fix-ups, new records and the setup program's loading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/field_text.h"
#include "config/archiver_commands.h"
#include "config/config_bytes.h"
#include "config/config_defaults.h"
#include "config/config_normalise.h"
#include "config/config_options.h"
#include "config/config_setup_load.h"
#include "config/config_version.h"

namespace {

// The tests build configuration records in memory, either as raw bytes or as a ConfigRecord, pass
// them to the version, normalising, default and setup-loading functions, and check the resulting
// fields. configFromBytes() and setupConfigFromFile() turn bytes into a record and configBytes()
// gives the bytes back, so a test can check a field by name and its place by offset.
// versionBytes() supplies a full-size record that is zero except for the major version in byte 0
// and the minor in byte 1.
std::vector<std::byte> versionBytes(uint8_t major, uint8_t minor) {
    std::vector<std::byte> bytes(kConfigRecordSize);
    bytes[0] = std::byte{major};
    bytes[1] = std::byte{minor};
    return bytes;
}

// Stops at the first non-zero byte. An empty span counts as all zero.
bool allZero(std::span<const std::byte> bytes) {
    for (std::byte b : bytes)
        if (b != std::byte{0}) return false;
    return true;
}

}  // namespace

TEST(ConfigVersion, EachProgramAcceptsItsOwnVersions) {
    using S = ConfigVersionStatus;
    struct Case {
        uint8_t major, minor;
        S tosser, setup;
    };
    // The programs differ on 0/93 and 0/92, which setup accepts for upgrading while the tosser
    // refuses them. Minor 36 gets its own status under major 0 alone: 1/36 is plainly refused.
    const Case cases[] = {
        {0, 94, S::accepted, S::accepted}, {0, 93, S::refused, S::accepted},
        {0, 92, S::refused, S::accepted},  {0, 91, S::refused, S::refused},
        {0, 95, S::refused, S::refused},   {0, 36, S::refusedOlderLayout, S::refusedOlderLayout},
        {1, 94, S::refused, S::refused},   {1, 36, S::refused, S::refused},
    };
    for (const Case& c : cases) {
        const auto bytes = versionBytes(c.major, c.minor);
        EXPECT_EQ(tosserConfigVersion(bytes), c.tosser) << int(c.major) << "/" << int(c.minor);
        EXPECT_EQ(setupConfigVersion(bytes), c.setup) << int(c.major) << "/" << int(c.minor);
    }
    // Input too short to hold both version bytes must be refused. An empty span has neither, and
    // the one-byte vector below lacks the minor version.
    EXPECT_EQ(tosserConfigVersion(std::span<const std::byte>{}), S::refused);
    EXPECT_EQ(setupConfigVersion(std::vector<std::byte>(1)), S::refused);
}

TEST(ConfigVersion, SetupStampsAcceptedOlderVersionsAsChanged) {
    // The result can be dereferenced unchecked because versionBytes() returns a full
    // kConfigRecordSize bytes.
    auto cfg = *configFromBytes(versionBytes(0, 93));
    EXPECT_TRUE(stampCurrentVersion(cfg));
    EXPECT_EQ(cfg.versionMinor, 94);
    EXPECT_EQ(tosserConfigVersion(configBytes(cfg)), ConfigVersionStatus::accepted);
    EXPECT_FALSE(stampCurrentVersion(cfg)) << "0/94 is no change";

    // A record in the older layout must not be stamped: marked 0/94, its fields would be read at
    // the wrong places. The function returns false and leaves the minor at 36.
    auto refused = *configFromBytes(versionBytes(0, 36));
    EXPECT_FALSE(stampCurrentVersion(refused));
    EXPECT_EQ(refused.versionMinor, 36);
}

TEST(ConfigNormalise, ClampsForEveryProgram) {
    struct Case {
        uint16_t maxExports, maxMsgSizeKb, board;
        uint16_t wantExports, wantMsgSize, wantBoard;
    };
    // Exports below 64 rise to 64 and message sizes below 45 rise to 45, while 300 and 9999 pass
    // unchanged. A board above 200 becomes 0, meaning none, instead of being cut to 200: 201 gives
    // 0, 200 stays.
    const Case cases[] = {
        {0, 0, 201, 64, 45, 0},       {63, 44, 65535, 64, 45, 0}, {64, 45, 200, 64, 45, 200},
        {300, 9999, 1, 300, 9999, 1}, {20, 10, 0, 64, 45, 0},
    };
    for (ConfigProgram program : {ConfigProgram::tosser, ConfigProgram::tools, ConfigProgram::setup}) {
        for (const Case& c : cases) {
            ConfigRecord cfg{};
            cfg.maxExports = c.maxExports;
            cfg.maxMsgSizeKb = c.maxMsgSizeKb;
            cfg.recoveryBoard = c.board;
            // All three system boards get the same number, so each must follow the range rule, and
            // sharing a board is not itself corrected.
            cfg.badBoard = c.board;
            cfg.dupBoard = c.board;
            normaliseConfig(cfg, program);
            EXPECT_EQ(cfg.maxExports, c.wantExports);
            EXPECT_EQ(cfg.maxMsgSizeKb, c.wantMsgSize);
            EXPECT_EQ(cfg.recoveryBoard, c.wantBoard);
            EXPECT_EQ(cfg.badBoard, c.wantBoard);
            EXPECT_EQ(cfg.dupBoard, c.wantBoard);
        }
    }
}

TEST(ConfigNormalise, ProgramSpecificFixUps) {
    // Builds a fresh record for each program, so one program's fix-ups cannot leak into the next
    // check.
    auto sample = [] {
        ConfigRecord cfg{};
        cfg.tearType = 2;
        cfg.bbsProgram = 0;
        cfg.genOptions = kGenObsoleteRa2 | kGenMonochrome;
        setFieldText(cfg.topic1, "fido news");
        // The q is not a hex digit, so the escape ends after e4 and the text is two bytes: one
        // outside ASCII, then a letter that can be folded.
        setFieldText(cfg.topic2, "\xe4q");
        return cfg;
    };
    ConfigRecord setup = sample();
    normaliseConfig(setup, ConfigProgram::setup);
    EXPECT_EQ(setup.tearType, 3);
    // Program 0 together with the obsolete flag becomes program 4, and the flag is cleared. The
    // monochrome bit beside it shows that the other options survive.
    EXPECT_EQ(setup.bbsProgram, 4);
    EXPECT_EQ(setup.genOptions, kGenMonochrome);
    EXPECT_EQ(fieldText(setup.topic1), "fido news");

    ConfigRecord tools = sample();
    normaliseConfig(tools, ConfigProgram::tools);
    // The tools move the BBS setting as setup does but leave the tear type alone.
    EXPECT_EQ(tools.tearType, 2);
    EXPECT_EQ(tools.bbsProgram, 4);
    EXPECT_EQ(tools.genOptions, kGenMonochrome);

    ConfigRecord tosser = sample();
    normaliseConfig(tosser, ConfigProgram::tosser);
    EXPECT_EQ(tosser.tearType, 2);
    // The tosser keeps the old BBS setting and its flag. Its own fix-up is upper-casing the
    // topics, which setup leaves as typed.
    EXPECT_EQ(tosser.bbsProgram, 0);
    EXPECT_EQ(tosser.genOptions, kGenObsoleteRa2 | kGenMonochrome);
    EXPECT_EQ(fieldText(tosser.topic1), "FIDO NEWS");
    EXPECT_EQ(fieldText(tosser.topic2), "\xe4Q") << "case folding is ASCII only";

    // The second tear type that setup raises by one: 4 becomes 5, as 2 became 3 above.
    ConfigRecord tear4{};
    tear4.tearType = 4;
    normaliseConfig(tear4, ConfigProgram::setup);
    EXPECT_EQ(tear4.tearType, 5);

    ConfigRecord otherBbs{};
    otherBbs.bbsProgram = 6;
    otherBbs.genOptions = kGenObsoleteRa2;
    normaliseConfig(otherBbs, ConfigProgram::setup);
    EXPECT_EQ(otherBbs.bbsProgram, 6);
    EXPECT_EQ(otherBbs.genOptions, kGenObsoleteRa2) << "only an RA < 2.00 setting is moved";
}

TEST(ConfigDefaults, NewRecordPassesItsOwnChecks) {
    for (ArchiverCommands commands : {ArchiverCommands::defaults, ArchiverCommands::none}) {
        const ConfigRecord cfg = newConfigRecord(1700000000, commands);
        EXPECT_EQ(tosserConfigVersion(configBytes(cfg)), ConfigVersionStatus::accepted);
        EXPECT_EQ(setupConfigVersion(configBytes(cfg)), ConfigVersionStatus::accepted);
        // The time passed in must not be stored as it is.
        EXPECT_NE(uint32_t{cfg.creationStamp}, 1700000000u);  // a copy: packed fields cannot bind to references
        EXPECT_EQ(cfg.colorSet, 1);
        EXPECT_EQ(cfg.mailOptions, kMailCheckPktDest | kMailDupeDetection);
        EXPECT_EQ(cfg.logMask, 0x007F);
        EXPECT_TRUE(allZero(std::as_bytes(std::span(cfg.reservedAt6))));
        EXPECT_TRUE(allZero(std::as_bytes(std::span(cfg.reservedAt18112))));
        for (int k = 0; k < kArchiverSlotCount; ++k) {
            // Pointers let one loop body check the pack and the unpack field of each slot without
            // copying them.
            for (const auto* field : {&cfg.arcCmd[k], &cfg.unarcCmd[k]}) {
                EXPECT_LE(fieldText(*field).size(), kCommandLineMaxChars);
                // A zero at index 47 guarantees that the text ends within the first 47 characters.
                EXPECT_EQ((*field)[47], '\0');
                if (commands == ArchiverCommands::none) {
                    EXPECT_EQ(fieldText(*field), "");
                }
            }
        }
        // Normalised in a copy, because cfg is const and must stay as newConfigRecord() made it.
        ConfigRecord normalised = cfg;
        normaliseConfig(normalised, ConfigProgram::tosser);
        EXPECT_EQ(normalised.maxExports, 64);
    }
}

TEST(ConfigDefaults, CommandLinesAreDebianArchiversWithTheirArguments) {
    const ConfigRecord cfg = newConfigRecord(0, ArchiverCommands::defaults);
    // The second argument is an archive type code, not a slot index. The two differ for some
    // types, as the ArchiverCommands test shows.
    EXPECT_EQ(compressionCommand(cfg, 1), "built-in") << "ZIP is packed and unpacked inside the program";
    EXPECT_EQ(decompressionCommand(cfg, 1), "built-in");
    EXPECT_EQ(compressionCommand(cfg, 5), "arj a -e -y -i %a %f");
    EXPECT_EQ(decompressionCommand(cfg, 5), "arj e -y -i %a %f/");
    EXPECT_EQ(compressionCommand(cfg, 0), "arc aw %a %f");
    EXPECT_EQ(decompressionCommand(cfg, 0), "arc x %a") << "arc extracts into its own directory";
    EXPECT_EQ(decompressionCommand(cfg, 2), "lha -xqw=%f %a");
    EXPECT_EQ(compressionCommand(cfg, 2), "") << "no LZH packer on Debian";
    // Read straight from the slot, bypassing the mapping from type codes.
    EXPECT_EQ(fieldText(cfg.unarcCmd[kSlotGus]), "7zz e -y -bso0 -bsp0 -o%f %a");
    EXPECT_EQ(fieldText(cfg.arcCmd[kSlotCustom]), "");
    EXPECT_EQ(fieldText(cfg.preArcCmd), "");
    for (int k = 0; k < kArchiverSlotCount; ++k) {
        EXPECT_EQ(fieldText(cfg.arcCmd[k]).find('\\'), std::string_view::npos);
        EXPECT_EQ(fieldText(cfg.arcCmd[k]).find(".Exe"), std::string_view::npos);
    }
}

TEST(ArchiverCommands, TypeCodesMapToMenuOrderSlots) {
    ConfigRecord cfg{};
    // Each slot's text carries its own number, so a returned command reveals which slot was read.
    for (int k = 0; k < kArchiverSlotCount; ++k) {
        setFieldText(cfg.arcCmd[k], "pack" + std::to_string(k));
        setFieldText(cfg.unarcCmd[k], "unpack" + std::to_string(k));
    }
    struct Case {
        uint8_t type;
        const char* pack;
        const char* unpack;
    };
    // Types 7, 8 and 9 are the ones out of step: they read slots 9, 7 and 8. Type 7 gives no
    // unpack command although slot 9 holds "unpack9", and types 11, 254 and 255 give empty text
    // for both.
    const Case cases[] = {
        {0, "pack0", "unpack0"}, {6, "pack6", "unpack6"},    {7, "pack9", ""}, {8, "pack7", "unpack7"},
        {9, "pack8", "unpack8"}, {10, "pack10", "unpack10"}, {11, "", ""},     {254, "", ""},
        {255, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compressionCommand(cfg, c.type), c.pack) << int(c.type);
        EXPECT_EQ(decompressionCommand(cfg, c.type), c.unpack) << int(c.type);
    }
}

TEST(SetupConfigLoad, EmptyAndMissingFilesGiveDifferentNewRecords) {
    // An empty file gives a record with the default archiver commands and is not marked changed. A
    // missing file gives blank commands and is marked changed.
    const SetupConfigLoad empty = setupConfigFromFile({}, 1700000000);
    EXPECT_FALSE(empty.changed);
    EXPECT_NE(fieldText(empty.record.arcCmd[kSlotZip]), "");
    EXPECT_EQ(empty.record.maxExports, 64) << "normalised";

    const SetupConfigLoad missing = setupConfigWithoutFile(1700000000);
    EXPECT_TRUE(missing.changed);
    EXPECT_EQ(fieldText(missing.record.arcCmd[kSlotZip]), "");
    EXPECT_EQ(missing.record.versionMinor, 94);
}

TEST(SetupConfigLoad, FullFileIsKeptAndNormalised) {
    ConfigRecord onDisk = newConfigRecord(5, ArchiverCommands::none);
    onDisk.versionMinor = 93;
    onDisk.tearType = 2;
    onDisk.badBoard = 201;
    onDisk.reservedAt9216[7] = 0x55;  // reserved bytes survive a load-and-save
    onDisk.akaList[0].address = {2, 280, 1, 0};
    SetupConfigLoad load = setupConfigFromFile(configBytes(onDisk), 0);
    // Stays false although the tear type and the bad board were both corrected, so this flag does
    // not report normalising.
    EXPECT_FALSE(load.changed);
    EXPECT_EQ(load.record.tearType, 3);
    EXPECT_EQ(load.record.badBoard, 0);
    EXPECT_EQ(load.record.reservedAt9216[7], 0x55);
    EXPECT_EQ(load.record.akaList[0].address, (FtnAddress{2, 280, 1, 0}));
    // Returns true because loading left the minor version at 93. Stamping is a separate step for
    // the caller.
    EXPECT_TRUE(stampCurrentVersion(load.record));
}

TEST(SetupConfigLoad, ShortFileOverOldLayoutSizeKeepsBytesAndZeroesTheRest) {
    // 9000 bytes is more than the older 8 KB layout can hold, so the content must be taken as a
    // cut-off file in the current layout.
    std::vector<std::byte> bytes(9000, std::byte{0});
    bytes[1] = std::byte{94};
    bytes[46] = std::byte{2};       // not moved: this is the current layout
    bytes[8999] = std::byte{0x77};  // inside the uplink table
    const SetupConfigLoad load = setupConfigFromFile(bytes, 0);
    EXPECT_FALSE(load.changed);
    const auto out = configBytes(load.record);
    EXPECT_EQ(out[46], std::byte{2});
    EXPECT_EQ(out[8999], std::byte{0x77});
    // Everything past the end of the file must be zero, which also shows that normalising wrote
    // nothing there.
    EXPECT_TRUE(allZero(out.subspan(9000)));
    // The old layout kept the main address's zone at byte 46, so an upgrade would have turned the
    // 2 stored there into zone 2.
    EXPECT_EQ(load.record.akaList[0].address.zone, 0);
}

TEST(SetupConfigLoad, LongerFileUsesTheRecordSizeOnly) {
    // Ten bytes more than a record, all filled with 0x11, so the bytes kept can be told from zero
    // filling.
    std::vector<std::byte> bytes(kConfigRecordSize + 10, std::byte{0x11});
    const SetupConfigLoad load = setupConfigFromFile(bytes, 0);
    EXPECT_EQ(load.record.reservedAt18112[319], 0x11);
}
