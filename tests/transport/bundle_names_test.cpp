/*
 * Checks the pure name functions of the outbound against fixed tables: bundle base names, day
 * codes and sequence characters, then flow files, busy flags and directories. Most expected values
 * are written out; those built on a CRC are computed here from the text or bytes that go into it,
 * which pins down the input rather than the checksum. Nothing here needs a file on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/text/crc32.h"
#include "transport/bundles/bundle_names.h"
#include "transport/bundles/busy_flags.h"
#include "transport/bundles/outbound_paths.h"

namespace {

TEST(BundleNames, ArcmailBaseNames) {
    struct Case {
        FtnAddress origin, destination;
        const char* expected;
    };
    // Origin minus destination, net first and node second, each in 16 bits that wrap: 280 - 281
    // gives FFFF, 999 - 1 gives 03E6, and 1 - 65535 gives 0002.
    const Case cases[] = {
        {{2, 280, 1, 0}, {2, 280, 5, 0}, "0000FFFC"},
        {{2, 280, 1, 0}, {2, 281, 1, 0}, "FFFF0000"},
        {{2, 5020, 999, 0}, {2, 5020, 1, 0}, "000003E6"},
        {{2, 1, 0, 0}, {2, 65535, 65535, 0}, "00020001"},
    };
    for (const Case& c : cases) EXPECT_EQ(arcmailBaseName(c.origin, c.destination), c.expected);
}

TEST(BundleNames, CrcNameMixesTheMainAddressIn) {
    // 16-bit sums: net + main point, node - main net, point + main node.
    const FtnAddress main{2, 5020, 999, 0};
    char expected[16];
    // Net 5020 + 0 stays 5020, node 1 - 5020 wraps to 60517, and point 3 + 999 makes 1002.
    std::snprintf(expected, sizeof expected, "%08X", crc32Upper("2:5020/60517.1002"));
    EXPECT_EQ(crcBaseName({2, 5020, 1, 3}, main), expected);
}

TEST(BundleNames, ArcmailOrCrcName) {
    const FtnAddress main{2, 280, 1, 0};
    const FtnAddress own{2, 280, 1, 0};
    const std::string crcOtherZone = crcBaseName({1, 280, 5, 0}, main);
    struct Case {
        const char* what;
        FtnAddress origin, destination;
        BundleNameRule rule;
        std::string expected;
    };
    // The flags after the main address are, in order, never ARCmail, out-of-zone and stone age. A
    // point at either end forces the CRC name, which depends on the destination and the main
    // address but not on the origin.
    const Case cases[] = {
        {"same zone", own, {2, 280, 5, 0}, {main}, "0000FFFC"},
        {"destination point", own, {2, 280, 5, 1}, {main}, crcBaseName({2, 280, 5, 1}, main)},
        {"origin point", {2, 280, 1, 4}, {2, 280, 5, 0}, {main}, crcBaseName({2, 280, 5, 0}, main)},
        {"never ARCmail", own, {2, 280, 5, 0}, {main, true}, crcBaseName({2, 280, 5, 0}, main)},
        {"other zone", own, {1, 280, 5, 0}, {main}, crcOtherZone},
        {"other zone, out-of-zone on", own, {1, 280, 5, 0}, {main, false, true}, "0000FFFC"},
        {"other zone, stone age node", own, {1, 280, 5, 0}, {main, false, false, true}, "0000FFFC"},
    };
    for (const Case& c : cases) EXPECT_EQ(bundleBaseName(c.origin, c.destination, c.rule), c.expected) << c.what;
}

TEST(BundleNames, DayCodes) {
    const char* expected[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(bundleDayCode(d), expected[d]);
}

TEST(BundleNames, SequenceCharacters) {
    struct Case {
        char highest;
        bool extended;
        char next;
    };
    // The last character is its own successor, so a full day stays at 9 or Z. In the extended row
    // S is followed by U: T is left out.
    const Case cases[] = {
        {kNoSequence, false, '0'}, {'0', false, '1'}, {'8', false, '9'}, {'9', false, '9'},
        {kNoSequence, true, '0'},  {'9', true, 'A'},  {'R', true, 'S'},  {'S', true, 'U'},
        {'U', true, 'V'},          {'Y', true, 'Z'},  {'Z', true, 'Z'},
    };
    for (const Case& c : cases) EXPECT_EQ(nextSequenceChar(c.highest, c.extended), c.next) << c.highest;
    EXPECT_EQ(lastSequenceChar(false), '9');
    EXPECT_EQ(lastSequenceChar(true), 'Z');
}

TEST(OutboundNames, FlowFilesAndFlags) {
    // Net and node in hex, 5020 being 139c; a point's files carry only the point number, as they
    // lie in a directory named after its node.
    EXPECT_EQ(flowBaseName({2, 5020, 1, 0}), "139c0001");
    EXPECT_EQ(flowBaseName({2, 5020, 1, 7}), "00000007");
    EXPECT_EQ(binkleyFlagName({2, 5020, 1, 0}), "139c0001.bsy");
    EXPECT_EQ(binkleyFlagName({2, 5020, 1, 7}), "00000007.bsy");
    std::string flavours;
    // Statuses outside the known ones, here 6 and 255, fall back to f.
    for (uint8_t status : {0, 1, 2, 3, 4, 5, 6, 255}) flavours += flowFlavour(status);
    EXPECT_EQ(flavours, "fhchddff");

    char fd[16];
    std::snprintf(fd, sizeof fd, "%08x.`TV", crc32Upper("2:5020/1"));
    EXPECT_EQ(frontDoorFlagName({2, 5020, 1, 0}), fd);
    // InterMail: the seventh hex digit goes behind the dot.
    const FtnAddress a{2, 5020, 1, 0};
    char im[16];
    // The checksum covers the first 8 bytes of the address as it lies in memory, so the layout of
    // FtnAddress matters. The shift drops the last hex digit: 12345678 would give X1234567 and
    // then X123456.7TV.
    std::snprintf(im, sizeof im, "X%07X", crc32UpperLen(std::string_view(reinterpret_cast<const char*>(&a), 8)) >> 4);
    EXPECT_EQ(interMailFlagName(a), std::string(im, 7) + "." + im[7] + "TV");
}

TEST(OutboundNames, ZoneAndPointDirectories) {
    EXPECT_EQ(nodeOutboundDirectory("/f/out/", 2, {2, 5020, 1, 0}, MissingDirectories::leave), "/f/out/");
    // The zone goes behind the directory name in three hex digits, 4095 as fff, but is left out
    // for zone 2, the home zone passed in.
    EXPECT_EQ(nodeOutboundDirectory("/f/out/", 2, {3, 5020, 1, 0}, MissingDirectories::leave), "/f/out.003/");
    EXPECT_EQ(nodeOutboundDirectory("/f/out/", 2, {2, 5020, 1, 7}, MissingDirectories::leave), "/f/out/139c0001.pnt/");
    EXPECT_EQ(nodeOutboundDirectory("/f/out/", 2, {4095, 1, 2, 3}, MissingDirectories::leave),
              "/f/out.fff/00010002.pnt/");
}

}  // namespace
