#include <gtest/gtest.h>

#include <array>

#include "common/message/kludge_addressing.h"
#include "common/message/message_record.h"
#include "support/message_builder.h"

namespace {
class KludgeAddressing : public ::testing::Test {
protected:
    // Main address 2:280/1 with fakenet 20000 for its points; a second AKA in zone 3.
    std::array<AkaEntry, 3> akas{AkaEntry{{2, 280, 1, 0}, 20000}, AkaEntry{{3, 30, 3, 0}, 0}, AkaEntry{}};
    MessageRecord m{45};

    void message(FtnAddress from, FtnAddress to, std::string text) {
        fillMessage(m, {.origin = from, .destination = to, .text = std::move(text)});
    }
};
}  // namespace

TEST_F(KludgeAddressing, ZonesFromMainMsgIdAndIntl) {
    struct Case {
        std::string text;
        FtnAddress from, to;
        uint16_t fromZone, toZone;
    } cases[] = {
        {"body\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 2},
        {"\x01INTL 1:2/3 2:280/1\rbody\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 1},
        {"\x01INTL 1:2/3 4:280/1\rbody\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 4, 1},
        {"\x01MSGID: 5:280/1.5 12345678\rbody\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 5, 5},
        // INTL sides count only when their net/node agrees, and never with zone 0.
        {"\x01MSGID: 5:1/1 1\r\x01INTL 1:9/9 4:280/1\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 4, 5},
        {"\x01INTL 0:2/3 7:280/2\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 2},
        {"\x01INTL 1:2/3\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 1},
        {"\x01INTL garbage 6:280/1\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 6, 2},
        {"\x01MSGID: <abc@example.org> 1\r", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 2},
        {"\x01INTL 1:2/3 2:280/1", {0, 280, 1, 0}, {0, 2, 3, 0}, 2, 1},  // no CR at the end
    };
    for (auto& c : cases) {
        message(c.from, c.to, c.text);
        zonesFromKludges(m, akas);
        EXPECT_EQ(m.origin.zone, c.fromZone) << c.text;
        EXPECT_EQ(m.destination.zone, c.toZone) << c.text;
    }
}

TEST_F(KludgeAddressing, PointsFromKludgesResolvesFakenetAndRewritesLines) {
    // Plain points: read, then written back at the front, TOPT before FMPT.
    message({2, 280, 5, 0}, {2, 281, 6, 0},
            "\x01PID: x\r\x01"
            "FMPT 3\r\x01TOPT 4\rbody\r");
    pointsFromKludges(m, akas);
    EXPECT_EQ(m.origin, (FtnAddress{2, 280, 5, 3}));
    EXPECT_EQ(m.destination, (FtnAddress{2, 281, 6, 4}));
    EXPECT_EQ(m.text,
              "\x01TOPT 4\r\x01"
              "FMPT 3\r\x01PID: x\rbody\r");

    // Destination in fakenet form: becomes the point 2:280/1.77 and gets a TOPT line.
    message({2, 300, 1, 0}, {2, 20000, 77, 0}, "body\r");
    pointsFromKludges(m, akas);
    EXPECT_EQ(m.destination, (FtnAddress{2, 280, 1, 77}));
    EXPECT_EQ(m.text, "\x01TOPT 77\rbody\r");

    // Unreadable values leave the points alone; the lines are removed.
    message({2, 280, 5, 0}, {2, 281, 6, 0},
            "\x01"
            "FMPT x\r\x01TOPT 70000\rbody");
    pointsFromKludges(m, akas);
    EXPECT_EQ(m.origin.point, 0);
    EXPECT_EQ(m.destination.point, 0);
    EXPECT_EQ(m.text, "body");
}

TEST_F(KludgeAddressing, PointsToFakenetRemovesOnlyConvertedSides) {
    // The destination is a point of the own node (fakenet known), the origin a foreign point.
    message({2, 290, 9, 0}, {2, 280, 1, 0},
            "\x01"
            "FMPT 4\r\x01TOPT 12\rbody\r");
    pointsToFakenet(m, akas);
    EXPECT_EQ(m.destination, (FtnAddress{2, 20000, 12, 0}));
    EXPECT_EQ(m.origin, (FtnAddress{2, 290, 9, 4}));
    EXPECT_EQ(m.text,
              "\x01"
              "FMPT 4\rbody\r");

    message({2, 290, 9, 0}, {2, 290, 1, 0}, "body\r");
    pointsToFakenet(m, akas);
    EXPECT_EQ(m.text, "body\r");
    EXPECT_EQ(m.destination, (FtnAddress{2, 290, 1, 0}));
}
