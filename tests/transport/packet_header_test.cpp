/*
 * Checks two steps: decodePacketHeader recognises the header variant and extracts addresses,
 * capability and product code, and packetAka finds the own AKA a destination belongs to. Both
 * depend on the variant, because a plain type 2 header yields no zone and type 2.2 keeps its
 * points in other fields. The headers come from the builder functions and are then altered field
 * by field.
 */
#include <gtest/gtest.h>

#include <array>

#include "transport/packet_builder.h"
#include "transport/packets/packet_header.h"

namespace {

const char* variantName(PacketVariant v) {
    switch (v) {
        case PacketVariant::type2: return "2";
        case PacketVariant::type2Plus: return "2+";
        case PacketVariant::type22: return "2.2";
    }
    return "?";
}

}  // namespace

TEST(PacketHeaderDecode, VariantsAddressesAndProduct) {
    const FtnAddress node{2, 280, 1, 0};
    const FtnAddress boss{2, 280, 2, 0};
    const FtnAddress point{2, 280, 1, 5};

    PacketHeader plus = type2PlusHeader(node, boss);
    plus.productCodeHigh = 0x12;
    PacketHeader fromPoint = type2PlusHeader(point, boss);  // origNet 0xFFFF, auxNet 280
    PacketHeader brokenCopyFrontDoorFamily = type2PlusHeader(node, boss);
    // The copy normally holds the capability word with its bytes swapped, 0x0001 as 0x0100. With 0
    // here the result hangs on the product code: 0x1A is still read as type 2+, 0x30 as type 2,
    // and both report capability 0.
    brokenCopyFrontDoorFamily.capabilityCopy = 0x0000;
    brokenCopyFrontDoorFamily.productCodeLow = 0x1A;
    PacketHeader brokenCopyOther = brokenCopyFrontDoorFamily;
    brokenCopyOther.productCodeLow = 0x30;
    PacketHeader plusWithoutBit0 = type2PlusHeader(node, boss);
    // 0x0200 is the correct swap of 0x0002, so the clear bit 0 alone makes this type 2 with zone
    // 0.
    plusWithoutBit0.capabilityWord = 0x0002;
    plusWithoutBit0.capabilityCopy = 0x0200;
    PacketHeader twoTwo = type22Header({2, 280, 1, 7}, {2, 280, 2, 3});
    PacketHeader plain = type2Header(node, boss);
    PacketHeader zeros{};

    struct Row {
        const char* what;
        PacketHeader header;
        PacketVariant variant;
        FtnAddress origin, destination;
        // Type 2.2 reports capability 0xFFFF, the other rows 1 or 0. The product code joins two
        // bytes: high 0x12 and low 0xFE give 0x12FE.
        uint16_t capability, productCode;
    } rows[] = {
        {"type 2+", plus, PacketVariant::type2Plus, node, boss, 1, 0x12FE},
        {"point with auxNet", fromPoint, PacketVariant::type2Plus, point, boss, 1, 0xFE},
        {"broken copy, known product", brokenCopyFrontDoorFamily, PacketVariant::type2Plus, node, boss, 0, 0x1A},
        {"broken copy, other product", brokenCopyOther, PacketVariant::type2, {0, 280, 1, 0}, {0, 280, 2, 0}, 0, 0x30},
        {"copy matches but bit 0 clear",
         plusWithoutBit0,
         PacketVariant::type2,
         {0, 280, 1, 0},
         {0, 280, 2, 0},
         0,
         0xFE},
        {"type 2.2", twoTwo, PacketVariant::type22, {2, 280, 1, 7}, {2, 280, 2, 3}, 0xFFFF, 0},
        {"type 2", plain, PacketVariant::type2, {0, 280, 1, 0}, {0, 280, 2, 0}, 0, 1},
        {"all zeros", zeros, PacketVariant::type2, {}, {}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const PacketAddressing a = decodePacketHeader(r.header);
        EXPECT_STREQ(variantName(a.variant), variantName(r.variant));
        EXPECT_EQ(formatAddressFull(a.origin), formatAddressFull(r.origin));
        EXPECT_EQ(formatAddressFull(a.destination), formatAddressFull(r.destination));
        EXPECT_EQ(a.capability, r.capability);
        EXPECT_EQ(a.productCode, r.productCode);
    }
    EXPECT_EQ(decodePacketHeader(plus).revision[0], 2);
    EXPECT_EQ(decodePacketHeader(plus).revision[1], 1);
}

TEST(PacketHeaderDecode, PointOriginKeepsItsNetWhenNotMarked) {
    PacketHeader h = type2PlusHeader({2, 280, 1, 5}, {2, 280, 2, 0});
    h.origNet = 281;  // a real net wins over auxNet
    EXPECT_EQ(decodePacketHeader(h).origin, (FtnAddress{2, 281, 1, 5}));
    h = type2PlusHeader({2, 280, 1, 0}, {2, 280, 2, 0});
    // For a point origin this value sends the decoder to auxNet; here the point is 0, so 0xFFFF
    // stays as the net and 99 is ignored.
    h.origNet = 0xFFFF;  // not a point: auxNet is not taken
    h.auxNet = 99;
    EXPECT_EQ(decodePacketHeader(h).origin.net, 0xFFFF);
}

TEST(PacketAka, MatchRulesByVariant) {
    std::array<AkaEntry, kAkaCount> akas{};
    // Entry 3 stays empty, so reaching entry 4 shows that a gap does not end the search.
    akas[0] = {{2, 5020, 999, 0}, 0};
    akas[1] = {{1, 280, 2, 0}, 0};
    akas[2] = {{2, 280, 1, 5}, 31001};  // our point AKA with its fakenet
    akas[4] = {{3, 100, 7, 0}, 0};

    struct Row {
        const char* what;
        PacketVariant variant;
        FtnAddress destination;
        int expected;
    } rows[] = {
        {"2: zone is not compared", PacketVariant::type2, {0, 280, 2, 0}, 1},
        {"2: fakenet form", PacketVariant::type2, {0, 31001, 5, 0}, 2},
        {"2: unknown", PacketVariant::type2, {0, 280, 3, 0}, -1},
        {"2+: exact", PacketVariant::type2Plus, {1, 280, 2, 0}, 1},
        {"2+: a point of our node", PacketVariant::type2Plus, {1, 280, 2, 9}, 1},
        {"2+: other zone", PacketVariant::type2Plus, {2, 280, 2, 0}, -1},
        {"2+: our point", PacketVariant::type2Plus, {2, 280, 1, 5}, 2},
        {"2+: another point of the same node", PacketVariant::type2Plus, {2, 280, 1, 6}, -1},
        {"2+: fakenet form", PacketVariant::type2Plus, {2, 31001, 5, 0}, 2},
        {"2+: fakenet form with a point", PacketVariant::type2Plus, {2, 31001, 5, 1}, -1},
        {"2.2: exact", PacketVariant::type22, {3, 100, 7, 0}, 4},
        {"2.2: fakenet is not a 2.2 form", PacketVariant::type22, {2, 31001, 5, 0}, -1},
        {"empty entries never match", PacketVariant::type2, {0, 0, 0, 0}, -1},
    };
    // In type 2+ an AKA without a point also takes packets for points below it: 1:280/2.9 gives
    // index 1. An AKA with a point needs that exact point, or the fakenet form in which the point
    // becomes the node, 2:280/1.5 as 2:31001/5.
    for (const Row& r : rows) EXPECT_EQ(packetAka(akas, r.variant, r.destination), r.expected) << r.what;
}
