/*
 * Checks how links are built, stored and chosen for export. Entry flags become bits for each link,
 * initLink settles which of our addresses a link uses, and LinkTable keeps one entry for each pair
 * of address and requested AKA. Tests that need nodes, AKAs or a table make their own
 * RoutingFixture, so nothing carries over between them. Nodes must be added before initLink, which
 * is handed the node record found for the address.
 */
#include <gtest/gtest.h>

#include "config/records/area_record.h"
#include "tosser/routing_fixture.h"
#include "transport/links/export_map.h"

TEST(ExportMap, EntryFlagsGiveTheDocumentedBits) {
    EXPECT_EQ(exportBitsForFlags(0), kLinkNormal);
    EXPECT_EQ(exportBitsForFlags(kExportReadOnly), kLinkReadOnly);
    EXPECT_EQ(exportBitsForFlags(kExportWriteOnly), kLinkWriteOnly);
    // Read-only and write-only together leave the link nothing, and a locked entry gives no bits
    // whether or not another flag is set.
    EXPECT_EQ(exportBitsForFlags(kExportReadOnly | kExportWriteOnly), 0);
    EXPECT_EQ(exportBitsForFlags(kExportLocked), 0);
    EXPECT_EQ(exportBitsForFlags(kExportLocked | kExportReadOnly), 0);
    EXPECT_TRUE(linkMayPost(kLinkNormal));
    EXPECT_TRUE(linkMayPost(kLinkWriteOnly));
    EXPECT_FALSE(linkMayPost(kLinkReadOnly));
}

TEST(ExportMap, ReceiversAreVisitedInLinkOrderAcrossWords) {
    ExportBits bits;
    EXPECT_FALSE(bits.any());
    // The links are set out of order on purpose, yet must be visited in ascending order. 31 and 32
    // lie on either side of a 32-bit boundary.
    for (size_t link : {1023u, 0u, 31u, 32u, 500u}) bits.set(link, kLinkNormal);
    bits.set(7, kLinkWriteOnly);  // takes part, receives nothing
    bits.set(8, kLinkReadOnly);
    std::vector<size_t> receivers, all;
    bits.forEachReceiver([&](size_t l) { receivers.push_back(l); });
    bits.forEachLink([&](size_t l) { all.push_back(l); });
    EXPECT_EQ(receivers, (std::vector<size_t>{0, 8, 31, 32, 500, 1023}));
    EXPECT_EQ(all, (std::vector<size_t>{0, 7, 8, 31, 32, 500, 1023}));
    // Clearing link 8 must not disturb its neighbour 7.
    bits.clear(8);
    EXPECT_EQ(bits.get(8), 0);
    EXPECT_EQ(bits.get(7), kLinkWriteOnly);
}

TEST(InitLink, OwnAddressFollowsUseAkaThenRequestThenMatch) {
    RoutingFixture f;
    f.addNode({2, 280, 1, 0}).useAka = 3;   // AKA 2 (1:100/5)
    f.addNode({2, 280, 2, 0}).useAka = 10;  // not defined: the request counts
    f.addNode({1, 100, 7, 0});
    // useAka counts from 1, so 3 selects index 2 even though index 0 was requested. With the
    // undefined 10, the requested index 1 is used.
    struct Case {
        FtnAddress address;
        int requested;
        uint16_t akaIndex;
    } cases[] = {
        {{2, 280, 1, 0}, 0, 2},
        {{2, 280, 2, 0}, 1, 1},
        {{1, 100, 7, 0}, kMatchAka, 2},  // matched by zone and net
        {{1, 100, 7, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        LinkEntry link;
        int warnings = initLink(link, c.requested, c.address, f.config.akaList, f.findNode(c.address), f.fallback);
        EXPECT_EQ(warnings, 0);
        EXPECT_EQ(link.akaIndex, c.akaIndex) << formatAddress(c.address);
        EXPECT_EQ(link.ownAddress, f.config.akaList[c.akaIndex].address);
        EXPECT_EQ(link.exportAddress, c.address);
    }
}

TEST(InitLink, StoneAgeLinksUseFakenetAndWarnWhenThereIsNone) {
    RoutingFixture f;
    // An own point (boss 2:5020/999) of type 2: its address becomes 2:33333/7.
    f.addNode({2, 5020, 999, 7}, kNodeStoneAge);
    LinkEntry link;
    EXPECT_EQ(initLink(link, 1, {2, 5020, 999, 7}, f.config.akaList, f.findNode({2, 5020, 999, 7}), f.fallback), 0);
    // The point number 7 moves into the node field, net 33333 replaces 5020 and the point becomes
    // 0. Our own address moves into the same net.
    EXPECT_EQ(link.linkAddress, (FtnAddress{2, 33333, 7, 0}));
    EXPECT_EQ(link.ownAddress, (FtnAddress{2, 33333, 1, 0}));
    EXPECT_EQ(link.fakenetUsed, 1);

    // A stranger's point cannot be addressed in a type 2 packet; not in the node table either.
    f.fallback.capability = kNodeStoneAge;
    // The link entry from above is used again, so initLink must also set fakenetUsed back from 1
    // to 0.
    EXPECT_EQ(initLink(link, 0, {2, 280, 1, 4}, f.config.akaList, nullptr, f.fallback), 2);
    EXPECT_FALSE(link.nodeDefined);
    EXPECT_EQ(link.node, &f.fallback);
    EXPECT_EQ(link.fakenetUsed, 0);
}

TEST(LinkTable, OneLinkPerAddressAndRequestedAka) {
    RoutingFixture f;
    int a = f.addLink({2, 280, 1, 0}, 0);
    int b = f.addLink({2, 280, 1, 0}, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(f.links.find({2, 280, 1, 0}, 0), a);
    EXPECT_EQ(f.links.find({2, 280, 1, 0}, 1), b);
    EXPECT_EQ(f.links.find({2, 280, 1, 0}, 2), -1);
    EXPECT_EQ(f.links.find({2, 280, 2, 0}, 0), -1);
    // Fills the table from its present size. The loop counter serves as node number in zone 3, so
    // no address repeats or meets those added above.
    for (size_t i = f.links.size(); i < LinkTable::kMaxLinkCount; ++i)
        ASSERT_GE(f.addLink({3, 1, static_cast<uint16_t>(i), 0}), 0);
    // A full table refuses a new address with -1.
    EXPECT_EQ(f.addLink({4, 1, 1, 0}), -1);
}

TEST(LinkTable, PassiveNodesTakeOnlySysopMail) {
    NodeRecord node{};
    node.sysopName.set("Jane Doe");
    EXPECT_FALSE(nodeTakesEchomail(node, "All"));
    EXPECT_TRUE(nodeTakesEchomail(node, "jane doe"));
    // Each assignment replaces the options as a whole, so the cases do not add up.
    node.options = kNodeNoSysopMail;
    EXPECT_FALSE(nodeTakesEchomail(node, "Jane Doe"));
    node.options = kNodeActive;
    EXPECT_TRUE(nodeTakesEchomail(node, "All"));
}
