/*
 * Checks how idle or overloaded nodes are switched to Passive, in three stages: which rule fires
 * for a node, what the two notices say, and what applying the rule changes. The tests build their
 * nodes with one helper and pass a fixed time as the present, so results do not depend on the
 * clock. Notices are composed in a message record that is used again and again, and a capturing
 * writer takes the place of real message storage.
 */
#include <gtest/gtest.h>

#include "common/message/message_record.h"
#include "common/run/version_text.h"
#include "tosser/node_file_fixture.h"
#include "tosser/nodes/auto_passive.h"

namespace {

// The present for all cases. Stamps derived from it, from 300 days before to 31 days after, fit
// the 32-bit time fields.
constexpr int64_t kStart = 1700000000;
constexpr uint32_t kDay = 86400;

// Builds an active node that passes the preconditions of the days rule: refTime and lastNewBundle
// are equal, and a case that needs them to differ changes one afterwards. sizeKb is in units of
// 100 kb, so 5 allows 500 kb, while bundleTotal is in bytes.
NodeEntry examined(uint16_t days, uint16_t sizeKb, uint32_t refTime, uint64_t bundleTotal) {
    NodeEntry e;
    e.record = nodeAt({2, 280, 1, 0}, "Joe Node");
    e.record.autoPassiveDays = days;
    e.record.autoPassiveSizeKb = sizeKb;
    e.record.refTime = refTime;
    e.record.lastNewBundle = refTime;
    e.bundleTotal = bundleTotal;
    return e;
}

const FtnAddress kMain{2, 5020, 999, 0};

// What every notice has in common, and who it goes to.
void expectNoticeHeader(const MessageRecord& m, std::string_view toName, const FtnAddress& destination) {
    EXPECT_EQ(m.fromName.view(), "Tolvo AutoPassive");
    EXPECT_EQ(m.toName.view(), toName);
    EXPECT_EQ(m.subject.view(), "Status of system changed to Passive");
    // Compared as a whole, so no other attribute bit may be set.
    EXPECT_EQ(m.attribute, kAttrPrivate);
    EXPECT_EQ(m.origin, kMain);
    EXPECT_EQ(m.destination, destination);
}

}  // namespace

TEST(AutoPassiveRule, WhichRuleFires) {
    struct Case {
        const char* name;
        NodeEntry entry;
        AutoPassiveRule expected;
    };
    NodeEntry differentBundle = examined(30, 0, kStart - 31 * kDay, 0);
    // One second of difference is enough to keep the days rule from firing, although the node is
    // 31 days idle.
    differentBundle.record.lastNewBundle += 1;
    NodeEntry passive = examined(30, 5, kStart - 31 * kDay, 600 * 1024);
    // Without kNodeActive neither rule may fire, though this node exceeds both its limits.
    passive.record.options = 0;
    // The days limit is inclusive: 30 days fire, one second less does not. The size limit works on
    // whole kb: 501 * 1024 - 1 bytes is 513023, which rounds down to 500 and is not above 500. A
    // stamp in the future must not count as idle time, which an unsigned difference would turn
    // into a huge value. A stamp of 0 stops only the days rule.
    const Case cases[] = {
        {"31 days idle", examined(30, 0, kStart - 31 * kDay, 0), AutoPassiveRule::noTraffic},
        {"exactly 30 days", examined(30, 0, kStart - 30 * kDay, 0), AutoPassiveRule::noTraffic},
        {"a second short of 30 days", examined(30, 0, kStart - 30 * kDay + 1, 0), AutoPassiveRule::none},
        {"days rule off", examined(0, 0, kStart - 300 * kDay, 0), AutoPassiveRule::none},
        {"never had a bundle", examined(30, 0, 0, 0), AutoPassiveRule::none},
        {"stamp in the future", examined(30, 0, kStart + 31 * kDay, 0), AutoPassiveRule::none},
        {"refTime differs from lastNewBundle", differentBundle, AutoPassiveRule::none},
        {"already passive", passive, AutoPassiveRule::none},
        {"600 kb waiting, 500 kb allowed", examined(0, 5, kStart, 600 * 1024), AutoPassiveRule::bundleSize},
        {"exactly at the limit", examined(0, 5, kStart, 501 * 1024 - 1), AutoPassiveRule::none},
        {"size rule off", examined(0, 0, kStart, 60000 * 1024), AutoPassiveRule::none},
        {"size wins over days", examined(30, 5, kStart - 31 * kDay, 600 * 1024), AutoPassiveRule::bundleSize},
        {"size rule without a bundle time", examined(0, 5, 0, 600 * 1024), AutoPassiveRule::bundleSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(autoPassiveRuleFor(c.entry, kStart), c.expected);
    }
}

TEST(AutoPassiveNotice, Texts) {
    NodeSystem s;
    const std::string tear = tearLineText();
    // The extra 1000 bytes are less than one kb, so the notice must still say 600 kb.
    const NodeEntry big = examined(0, 5, kStart, 600 * 1024 + 1000);
    NodeEntry idle = examined(30, 0, kStart - 31 * kDay, 0);
    // With a point number the address is written 2:280/1.4; the other entry has point 0 and
    // appears as 2:280/1.
    idle.record.node = {2, 280, 1, 4};
    using Compose = void (*)(MessageRecord&, const NodeEntry&, AutoPassiveRule, const ConfigRecord&);
    // The composer is a function pointer, so both notices go through the same checks. The entry is
    // a reference and relies on the two nodes above outliving the table.
    struct Case {
        Compose compose;
        const NodeEntry& entry;
        AutoPassiveRule rule;
        const char* toName;
        FtnAddress destination;
        std::string text;
    };
    const Case cases[] = {
        {composeSysopNotice, big, AutoPassiveRule::bundleSize, "Test Sysop", kMain,
         "The status of system 2:280/1 (SysOp Joe Node) has been changed to Passive because the maximum total bundle "
         "size of 500 kb was exceed. The current total bundle size is 600 kb.\r\r" +
             tear},
        {composeNodeNotice,
         big,
         AutoPassiveRule::bundleSize,
         "Joe Node",
         {2, 280, 1, 0},
         "The status of your system 2:280/1 has been changed to Passive because the maximum total bundle size of 500 "
         "kb was exceed. The current total bundle size is 600 kb.\r\rYou can reactivate your system by sending a "
         "message containing %ACTIVE to Tolvo.\r\r" +
             tear},
        {composeSysopNotice, idle, AutoPassiveRule::noTraffic, "Test Sysop", kMain,
         "The status of system 2:280/1.4 (SysOp Joe Node) has been changed to Passive because no mail was received "
         "from, or send to that system for at least 30 days.\r\r" +
             tear},
        {composeNodeNotice,
         idle,
         AutoPassiveRule::noTraffic,
         "Joe Node",
         {2, 280, 1, 4},
         "The status of your system 2:280/1.4 has been changed to Passive because you didn't receive or send any mail "
         "for at least 30 days.\r\rYou can reactivate your system by sending a message containing %ACTIVE to "
         "Tolvo.\r\r" +
             tear},
    };
    MessageRecord m(s.run.config.maxMsgSizeKb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Old text must be replaced, not appended to, because the same record serves one notice
        // after another.
        m.text = "left from an earlier message";
        c.compose(m, c.entry, c.rule, s.run.config);
        expectNoticeHeader(m, c.toName, c.destination);
        EXPECT_EQ(m.text, c.text);
    }
}

TEST(AutoPassiveNotice, ApplyWritesBothAndClearsActive) {
    NodeSystem s;
    std::vector<std::pair<std::string, FtnAddress>> written;  // to-name, destination
    // Returning true reports the notice as written. The name is copied into a string because the
    // same record is filled again for the second notice, which would change what a view points at.
    const NoticeWriter capture = [&](MessageRecord& m) {
        written.emplace_back(std::string(m.toName.view()), m.destination);
        return true;
    };
    MessageRecord m(s.run.config.maxMsgSizeKb);

    NodeEntry idle = examined(30, 0, kStart - 31 * kDay, 0);
    idle.record.options |= kNodeNotify;
    EXPECT_EQ(applyAutoPassive(idle, s.run.config, kStart, m, capture), AutoPassiveRule::noTraffic);
    // Only kNodeActive is cleared; kNodeNotify was set above to show that other options survive.
    EXPECT_EQ(+idle.record.options, kNodeNotify);
    ASSERT_EQ(written.size(), 2u);
    // The sysop's notice is written first, then the one to the node.
    EXPECT_EQ(written[0], std::make_pair(std::string("Test Sysop"), kMain));
    EXPECT_EQ(written[1], std::make_pair(std::string("Joe Node"), FtnAddress{2, 280, 1, 0}));

    written.clear();
    // One idle day out of 30 fires no rule, so the node stays active and the writer is not called.
    NodeEntry busy = examined(30, 0, kStart - kDay, 0);
    EXPECT_EQ(applyAutoPassive(busy, s.run.config, kStart, m, capture), AutoPassiveRule::none);
    EXPECT_EQ(+busy.record.options, kNodeActive);
    EXPECT_TRUE(written.empty());
}
