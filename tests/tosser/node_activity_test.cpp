/*
 * Checks how changes to a loaded node table reach tolvo.nod, and when a save turns a node passive
 * and sends notices. A test usually writes a file with NodeSystem, fills a table with loadNodes,
 * alters entries, calls saveNodes and reads the file back. saveNodes empties the table, so an
 * entry pointer must not be used after it and a second save needs a new load. Notices go to the
 * writer passed in: a Capture that keeps them in memory, or a NetmailDirectory that makes message
 * files.
 */
#include <gtest/gtest.h>

#include "common/message/message_record.h"
#include "config/records/record_file.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/node_file_fixture.h"
#include "tosser/nodes/node_activity.h"

namespace {

constexpr uint32_t kDay = 86400;
// Four bytes, 42 to 45, in the 50-byte file header. The record count follows at 46, so blanking
// the time leaves the count in the comparison.
constexpr size_t kUpdateTimeOffset = 42;

const FtnAddress kHub{2, 280, 1, 0};
const FtnAddress kLeaf{2, 280, 2, 0};
const FtnAddress kOther{2, 280, 3, 0};

struct CapturedNotice {
    std::string toName;
    FtnAddress destination;
    std::string text;
};

// The writer holds a pointer to its Capture, which must therefore outlive the save. A temporary,
// as in Capture{}.writer(), is enough because it lives until the end of the full expression that
// calls saveNodes.
struct Capture {
    std::vector<CapturedNotice> notices;
    NoticeWriter writer() {
        return [this](MessageRecord& m) {
            // Name and text are copied into strings of their own, so the checks do not depend on
            // the message record after the call.
            notices.push_back({std::string(m.toName.view()), m.destination, m.text});
            return true;
        };
    }
};

// The file with the header's update time taken out, which every save changes.
std::string withoutUpdateTime(std::string bytes) {
    bytes.replace(kUpdateTimeOffset, 4, 4, '\0');
    return bytes;
}

}  // namespace

TEST(NodeActivity, StampsAreWrittenBackAndNothingElseChanges) {
    NodeSystem s;
    NodeRecord hub = nodeAt(kHub, "Hub Sysop");
    hub.groupMask = 0xDEADBEEF;
    hub.packetPwd.set("SECRET");
    hub.reserved175[3] = 0x5A;  // bytes this version does not use must survive
    const std::string before = nodeFile({hub, nodeAt(kLeaf)});
    s.writeNodes(before);

    NodeTable table;
    loadNodes(table, s.run);
    NodeEntry* entry = findNode(table, kHub);
    ASSERT_NE(entry, nullptr);
    entry->record.lastRcvd = 1700000001;
    entry->record.lastSent = 1700000002;
    entry->record.lastNewBundle = 1700000003;
    entry->record.refTime = 1700000003;
    Capture capture;
    ASSERT_TRUE(saveNodes(table, s.run, capture.writer()));
    EXPECT_TRUE(table.entries.empty());
    EXPECT_TRUE(capture.notices.empty());
    const std::string saved = s.readNodes();
    // Saving again (or a table never loaded) must not write an empty table over the file.
    EXPECT_TRUE(saveNodes(table, s.run, capture.writer()));
    NodeTable neverLoaded;
    EXPECT_TRUE(saveNodes(neverLoaded, s.run, capture.writer()));
    // Compared with the update time left in, because neither of the two extra saves may write to
    // the file.
    EXPECT_TRUE(sameBytes(s.readNodes(), saved));

    const std::string after = s.readNodes();
    NodeRecord expected = hub;
    expected.lastRcvd = 1700000001;
    expected.lastSent = 1700000002;
    expected.lastNewBundle = 1700000003;
    expected.refTime = 1700000003;
    // The expected file is built from the original records plus the four stamps, so a change to
    // the mask, the password, the reserved byte or the neighbouring record shows up as a
    // difference.
    EXPECT_TRUE(sameBytes(withoutUpdateTime(after), withoutUpdateTime(nodeFile({expected, nodeAt(kLeaf)}))));
}

TEST(NodeActivity, NodesReachedThroughAnotherTakeItsBundleTimes) {
    NodeSystem s;
    NodeRecord hub = nodeAt(kHub);
    hub.lastNewBundle = 1000;
    hub.refTime = 2000;
    NodeRecord leaf = nodeAt(kLeaf);
    leaf.viaNode = kHub;
    leaf.lastNewBundle = 5;
    leaf.refTime = 6;
    leaf.lastRcvd = 7;
    NodeRecord pointVia = nodeAt(kOther);
    pointVia.viaNode = {2, 280, 1, 1};  // a point of the hub is a different address
    pointVia.refTime = 9;
    NodeTable table;
    table.entries = {{hub, 0}, {leaf, 0}, {pointVia, 0}};
    // The table is built without loadNodes, so its indexes are filled by hand. Both hold entry
    // positions in address order, here 2:280/1, 2:280/2, 2:280/3.
    table.byAddress = {0, 1, 2};
    table.byNetNodePoint = {0, 1, 2};
    propagateViaNodes(table);
    // The unary plus hands the macro a plain value instead of a reference to the record's field.
    EXPECT_EQ(+table.entries[1].record.lastNewBundle, 1000u);
    EXPECT_EQ(+table.entries[1].record.refTime, 2000u);
    // Only the bundle times come from the hub; the leaf's own receive time stays.
    EXPECT_EQ(+table.entries[1].record.lastRcvd, 7u);
    EXPECT_EQ(+table.entries[0].record.refTime, 2000u);
    EXPECT_EQ(+table.entries[2].record.refTime, 9u);
}

TEST(NodeActivity, ViaTimesCountBeforeTheRules) {
    NodeSystem s;
    // 40 days back is past the 30-day limit set below, while the fresh node's one day is well
    // within it.
    const uint32_t old = static_cast<uint32_t>(s.run.state.startTime) - 40 * kDay;
    NodeRecord hub = nodeAt(kHub, "Hub Sysop");
    hub.lastNewBundle = old;
    hub.refTime = old;
    NodeRecord leaf = nodeAt(kLeaf, "Leaf Sysop");
    leaf.viaNode = kHub;
    leaf.autoPassiveDays = 30;
    leaf.refTime = old + 5;  // not examined on its own times
    NodeRecord fresh = nodeAt(kOther, "Fresh Sysop");
    fresh.autoPassiveDays = 30;
    fresh.refTime = fresh.lastNewBundle = static_cast<uint32_t>(s.run.state.startTime) - kDay;
    s.writeNodes(nodeFile({hub, leaf, fresh}));

    NodeTable table;
    loadNodes(table, s.run);
    Capture capture;
    ASSERT_TRUE(saveNodes(table, s.run, capture.writer()));

    const std::string after = s.readNodes();
    EXPECT_EQ(+storedRecord(after, 0).options, kNodeActive);  // no days limit of its own
    EXPECT_EQ(+storedRecord(after, 1).options, 0);
    // The hub's time replaced old + 5 and was saved, which shows that the copy is made even for a
    // node that turns passive.
    EXPECT_EQ(+storedRecord(after, 1).refTime, old);
    EXPECT_EQ(+storedRecord(after, 2).options, kNodeActive);
    // One node turned passive gives two notices: first to the system's SysOp, then to the node's
    // own.
    ASSERT_EQ(capture.notices.size(), 2u);
    EXPECT_EQ(capture.notices[0].toName, "Test Sysop");
    EXPECT_NE(capture.notices[0].text.find("system 2:280/2 (SysOp Leaf Sysop)"), std::string::npos);
    EXPECT_EQ(capture.notices[1].toName, "Leaf Sysop");
    EXPECT_EQ(capture.notices[1].destination, kLeaf);
}

TEST(NodeActivity, SizeRuleUsesTheWaitingBundles) {
    NodeSystem s;
    NodeRecord node = nodeAt(kLeaf, "Leaf Sysop");
    node.autoPassiveSizeKb = 5;
    node.autoPassiveDays = 30;
    node.refTime = node.lastNewBundle = static_cast<uint32_t>(s.run.state.startTime) - 40 * kDay;
    s.writeNodes(nodeFile({nodeAt(kHub), node}));

    NodeTable table;
    loadNodes(table, s.run);
    // The total is in bytes and the limit in steps of 100 kb: 5 means 500 kb, and 600 * 1024 bytes
    // is 600 kb, so the limit is passed.
    findNode(table, kLeaf)->bundleTotal = 600 * 1024;
    Capture capture;
    ASSERT_TRUE(saveNodes(table, s.run, capture.writer()));
    ASSERT_EQ(capture.notices.size(), 2u);
    // The node is also 40 days old with a 30-day limit, yet the notice gives the size as the
    // reason.
    EXPECT_NE(capture.notices[0].text.find("maximum total bundle size of 500 kb was exceed. The current total bundle "
                                           "size is 600 kb."),
              std::string::npos);
    EXPECT_EQ(capture.notices[1].destination, kLeaf);
    EXPECT_EQ(storedRecord(s.readNodes(), 1).options, 0);
}

TEST(NodeActivity, RecordsBeyond1024AndLargerRecordsAreKept) {
    struct Case {
        size_t count;
        size_t recordSize;
    };
    // The cases cover more records than the table takes, records longer than the known part, and
    // both together.
    for (const Case c : {Case{1100, kNodeRecordSize}, Case{3, 300}, Case{1030, 320}}) {
        SCOPED_TRACE(std::to_string(c.count) + " records of " + std::to_string(c.recordSize));
        NodeSystem s;
        std::vector<NodeRecord> records;
        for (size_t i = 0; i < c.count; ++i)
            records.push_back(nodeAt({2, static_cast<uint16_t>(100 + i / 100), static_cast<uint16_t>(i % 100), 0}));
        const std::string before = nodeFile(records, c.recordSize);
        s.writeNodes(before);

        NodeTable table;
        loadNodes(table, s.run);
        for (NodeEntry& e : table.entries) e.record.lastRcvd = 1234;
        ASSERT_TRUE(saveNodes(table, s.run, Capture{}.writer()));

        const std::string after = s.readNodes();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(getLe(after, 46, 2), c.count);
        // Records past kMaxNodes are not loaded, so they must keep their old stamp, and the header
        // must still count them.
        const size_t used = std::min(c.count, kMaxNodes);
        std::vector<NodeRecord> expected = records;
        for (size_t i = 0; i < used; ++i) expected[i].lastRcvd = 1234;
        EXPECT_TRUE(sameBytes(withoutUpdateTime(after), withoutUpdateTime(nodeFile(expected, c.recordSize))));
    }
}

TEST(NodeActivity, FailedSaveIsReportedAndLeavesTheFile) {
    NodeSystem s;
    const std::string before = nodeFile({nodeAt(kHub)});
    s.writeNodes(before);
    NodeTable table;
    loadNodes(table, s.run);
    table.entries[0].record.lastRcvd = 99;

    RecordFile holder;  // another program has the file open
    ASSERT_EQ(holder.openRecordFile(s.run.systemDir, RecordFileKind::nodes), RecordFileStatus::ok);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveNodes(table, s.run, Capture{}.writer()));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Can't update tolvo.nod"), std::string::npos) << output;
    // The table is emptied on failure too, so the stamp 99 is dropped and not kept for another
    // try.
    EXPECT_TRUE(table.entries.empty());
    EXPECT_TRUE(holder.closeRecordFile());
    EXPECT_TRUE(sameBytes(s.readNodes(), before));
}

TEST(NodeActivity, NoticesAreWrittenToTheNetmailDirectory) {
    NodeSystem s;
    s.run.message = std::make_unique<MessageRecord>(64);
    NodeRecord leaf = nodeAt(kLeaf, "Leaf Sysop");
    leaf.autoPassiveDays = 30;
    leaf.refTime = leaf.lastNewBundle = static_cast<uint32_t>(s.run.state.startTime) - 40 * kDay;
    s.writeNodes(nodeFile({nodeAt(kHub), leaf}));

    NodeTable table;
    loadNodes(table, s.run);
    testing::internal::CaptureStdout();
    NetmailDirectory netmail(s.run);
    ASSERT_TRUE(saveNodes(table, netmail));
    testing::internal::GetCapturedStdout();
    const std::string first = readFile(s.system.path("netmail/1.msg"));
    const std::string second = readFile(s.system.path("netmail/2.msg"));
    // A .msg header is 190 bytes with the addressee's name at offset 36, so this also ensures that
    // the substr calls below start inside the file.
    ASSERT_GT(first.size(), 190u);
    ASSERT_GT(second.size(), 190u);
    EXPECT_EQ(first.substr(36, 10), "Test Sysop") << "to the SysOp first";
    EXPECT_EQ(second.substr(36, 10), "Leaf Sysop");
    EXPECT_NE(second.find("\x01MSGID: 2:5020/999 "), std::string::npos);
}
