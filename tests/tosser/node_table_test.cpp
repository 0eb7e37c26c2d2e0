/*
 * Checks how tolvo.nod becomes a NodeTable and how entries are then found in it. Entries keep the
 * file order, and lookups return pointers or references into the table, so the tests compare
 * addresses and not just contents. readNodeTable reports a bad file through its status, whereas
 * loadNodes ends the process, which is why the latter runs in a child process for the failure
 * cases. The remaining tests cover the limit on loaded nodes and the adding up of waiting bundle
 * sizes.
 */
#include <gtest/gtest.h>

#include "tosser/node_file_fixture.h"
#include "tosser/nodes/node_table.h"

namespace {

// Chosen to differ in a single part: k280_1_5 from k280_1 in the point, k1_280_1 from k280_1 in
// the zone.
const FtnAddress k280_1{2, 280, 1, 0};
const FtnAddress k280_1_5{2, 280, 1, 5};
const FtnAddress k280_2{2, 280, 2, 0};
const FtnAddress k5020_7{2, 5020, 7, 0};
const FtnAddress k1_280_1{1, 280, 1, 0};

}  // namespace

TEST(NodeTable, FindsByFullAddressAndWithoutZone) {
    NodeSystem s;
    // Stored out of order on purpose: the lookups must not depend on the file being sorted.
    s.writeNodes(nodeFile({nodeAt(k5020_7), nodeAt(k280_2), nodeAt(k280_1_5), nodeAt(k280_1), nodeAt(k1_280_1)}));
    NodeTable table;
    ASSERT_EQ(readNodeTable(table, s.run.systemDir, 3), NodeLoadStatus::ok);
    ASSERT_EQ(table.entries.size(), 5u);
    EXPECT_EQ(table.entries[0].record.node, k5020_7);  // file order kept

    struct Case {
        FtnAddress key;
        int expected;  // index in file order, -1 none
    };
    // Zone 0 in a key matches any zone, so 0:280/1 fits entries 3 and 4 and yields 3. A wrong
    // non-zero zone finds nothing, and an unknown point does not fall back to its node: 2:280/1.6
    // gives none although 2:280/1 is stored.
    const Case cases[] = {
        {k280_1, 3},
        {k280_1_5, 2},
        {k280_2, 1},
        {k5020_7, 0},
        {k1_280_1, 4},
        {{0, 280, 2, 0}, 1},
        {{0, 5020, 7, 0}, 0},
        {{0, 280, 1, 0}, 3},  // two zones hold 280/1: the first in file
                              // order
        {{2, 280, 3, 0}, -1},
        {{3, 280, 1, 0}, -1},
        {{0, 280, 1, 1}, -1},
        {{2, 280, 1, 6}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatAddressFull(c.key));
        const NodeEntry* found = findNode(table, c.key);
        if (c.expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, &table.entries[static_cast<size_t>(c.expected)]);
    }
    // The exact lookup takes zone 0 literally, and no stored node has it.
    EXPECT_EQ(findNodeExact(table, {0, 280, 1, 0}), nullptr);
}

TEST(NodeTable, UnknownSystemsGetTheDefaultEntry) {
    NodeSystem s;
    s.writeNodes(nodeFile({nodeAt(k280_1)}));
    NodeTable table;
    ASSERT_EQ(readNodeTable(table, s.run.systemDir, 7), NodeLoadStatus::ok);
    NodeEntry& entry = findNodeOrDefault(table, k280_2);
    // The very entry inside the table, not a copy, so a change made through this reference alters
    // the table's default.
    EXPECT_EQ(&entry, &table.defaultEntry);
    EXPECT_EQ(+entry.record.node.zone, 0);
    EXPECT_EQ(+entry.record.capability, kNodeType2Plus);
    EXPECT_EQ(+entry.record.options, kNodeActive);
    // The 7 is the third argument given to readNodeTable above.
    EXPECT_EQ(+entry.record.archiver, 7);
    EXPECT_TRUE(entry.record.packetPwd.empty());
    EXPECT_EQ(&findNodeOrDefault(table, k280_1), &table.entries[0]);
}

TEST(NodeTable, StoredTextsAreCutAtTheirFieldLength) {
    NodeSystem s;
    NodeRecord r = nodeAt(k280_1);
    std::string bytes = recordBytes(r);
    // Fields filled to the last byte, without a terminator.
    std::memset(bytes.data() + offsetof(NodeRecord, sysopName), 'S', 36);
    std::memset(bytes.data() + offsetof(NodeRecord, areaMgrPwd), 'A', 17);
    std::memset(bytes.data() + offsetof(NodeRecord, packetPwd), 'P', 9);
    // nodeFile takes records, so the header for one record of 256 bytes is put before the patched
    // bytes by hand.
    s.writeNodes(nodeHeader(1, 256) + bytes);
    NodeTable table;
    ASSERT_EQ(readNodeTable(table, s.run.systemDir, 0), NodeLoadStatus::ok);
    // The last byte of a field is kept for the terminator: 36 bytes of 'S' read as 35, 17 as 16
    // and 9 as 8.
    EXPECT_EQ(table.entries[0].record.sysopName.view(), std::string(35, 'S'));
    EXPECT_EQ(table.entries[0].record.areaMgrPwd.view(), std::string(16, 'A'));
    EXPECT_EQ(table.entries[0].record.packetPwd.view(), std::string(8, 'P'));
}

TEST(NodeTable, BadOrMissingFileEndsTheRunAndLeavesTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string shortFile = nodeFile({nodeAt(k280_1), nodeAt(k280_2)});
    // 50 + 2 * 256 = 562 bytes become 552: the header still announces two records, but the second
    // has just 246 bytes.
    shortFile.resize(shortFile.size() - 10);
    // The first text is longer than the 50-byte header, so it fails by content and not by length;
    // the second is too short for a header. The last one has the header of another file kind.
    const Case cases[] = {
        {"wrong signature", "Nothing like a node file" + std::string(60, '\0')},
        {"short header", "Tolvo Node"},
        {"records missing", shortFile},
        {"area file", areaHeader(0, 512 + 10 * 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSystem s;
        s.writeNodes(c.bytes);
        NodeTable table;
        EXPECT_NE(readNodeTable(table, s.run.systemDir, 0), NodeLoadStatus::ok);
        EXPECT_TRUE(table.entries.empty());
        // loadNodes must end the child with status 2; a 0 would mean that it returned to the
        // lambda.
        EXPECT_EQ(inChild([&] {
                      NodeTable t;
                      loadNodes(t, s.run);
                      return 0;
                  }),
                  2);
        EXPECT_TRUE(sameBytes(s.readNodes(), c.bytes));
    }
    NodeSystem s;
    RunContext missing;
    missing.config = s.run.config;
    missing.systemDir = s.system.path("no-such-dir/");
    EXPECT_EQ(inChild([&] {
                  NodeTable t;
                  loadNodes(t, missing);
                  return 0;
              }),
              2);
}

TEST(NodeTable, UsesAtMostTheFirst1024Nodes) {
    NodeSystem s;
    std::vector<NodeRecord> records;
    for (uint16_t i = 0; i < 1100; ++i)
        records.push_back(nodeAt({2, static_cast<uint16_t>(100 + i / 100), static_cast<uint16_t>(i % 100), 0}));
    s.writeNodes(nodeFile(records));
    NodeTable table;
    loadNodes(table, s.run);
    EXPECT_EQ(table.entries.size(), kMaxNodes);
    // storedCount keeps the number from the file even though fewer entries are loaded.
    EXPECT_EQ(table.storedCount, 1100);
    // Index 1023 is the last record taken and 1024 the first left out, which pins the limit from
    // both sides.
    EXPECT_NE(findNode(table, records[1023].node), nullptr);
    EXPECT_EQ(findNode(table, records[1024].node), nullptr);
}

TEST(NodeTable, WaitingBundlesAddUpPerNode) {
    NodeSystem s;
    s.writeNodes(nodeFile({nodeAt(k280_1), nodeAt(k280_1_5)}));
    NodeTable table;
    loadNodes(table, s.run);
    table.entries[0].bundleTotal = 77;  // from an earlier pass
    clearBundleTotals(table);
    addWaitingBundle(table, k280_1_5, 1000);
    addWaitingBundle(table, k280_1_5, 24);
    // Must be dropped, not booked on the default entry, whose total is checked to be 0 below.
    addWaitingBundle(table, k280_2, 5000);  // not a configured node
    addWaitingBundle(table, k280_1, 0);
    EXPECT_EQ(table.entries[0].bundleTotal, 0u);
    // 1000 + 24, booked on the point alone; its node 2:280/1 stays at 0.
    EXPECT_EQ(table.entries[1].bundleTotal, 1024u);
    EXPECT_EQ(table.defaultEntry.bundleTotal, 0u);
}
