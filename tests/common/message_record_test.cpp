/*
 * Checks the reusable message record: its text buffer sized in KB with a lower bound, the cutting
 * of text and header fields that come in too long, and the reset between two messages. The setters
 * store the part that fits and return false when they had to cut. Two tests hold on to the address
 * of the text buffer, because filling and clearing must work inside the allocation made at
 * construction.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/message/message_record.h"

TEST(MessageRecord, CapacityHasFloorOf45Kb) {
    EXPECT_EQ(MessageRecord(10).textCapacity(), 45u * 1024);
    EXPECT_EQ(MessageRecord(0).textCapacity(), 45u * 1024);
    EXPECT_EQ(MessageRecord(64).textCapacity(), 64u * 1024);
    // The limit for text from outside lies 2 KB under the capacity: 64 - 2 = 62 KB.
    EXPECT_EQ(MessageRecord(64).textLimit(), 62u * 1024);
}

TEST(MessageRecord, OutsideTextIsCutKeepingRoomForLines) {
    MessageRecord message(10);
    const char* before = message.text.data();
    EXPECT_FALSE(message.setText(std::string(50000, 'x')));
    // A size of 10 is raised to 45 KB, which is 46080 bytes. Less the 2048 kept back this gives
    // 44032, so that much of the 50000 characters stays.
    EXPECT_EQ(message.text.size(), 44032u);
    EXPECT_EQ(message.textRoom(), 2048u);
    EXPECT_TRUE(message.setText("short\r"));
    EXPECT_EQ(message.text, "short\r");
    EXPECT_EQ(message.text.data(), before);  // the buffer taken at the start is reused
}

TEST(MessageRecord, FieldsAreCutToTheirWidths) {
    MessageRecord message(45);
    const std::string date22 = "16 Feb 23  08:09:10 xy";
    ASSERT_EQ(date22.size(), 22u);
    EXPECT_TRUE(message.dateText.set(date22));
    EXPECT_EQ(message.dateText.view(), date22);
    // A 23rd character is cut off, so the stored text is the same 22 characters as before.
    EXPECT_FALSE(message.dateText.set(date22 + "z"));
    EXPECT_EQ(message.dateText.view(), date22);
    // The two dates are separate fields; setting one does not fill the other.
    EXPECT_TRUE(message.formattedDate.empty());
    EXPECT_FALSE(message.fromName.set(std::string(40, 'n')));
    EXPECT_EQ(message.fromName.size(), 35u);
    EXPECT_FALSE(message.subject.set(std::string(100, 's')));
    EXPECT_EQ(message.subject.size(), 71u);
}

TEST(MessageRecord, ClearEmptiesEverythingAndKeepsTheBuffer) {
    MessageRecord message(45);
    message.fromName.set("Sysop");
    message.toName.set("All");
    message.subject.set("Hi");
    message.dateText.set("x");
    message.formattedDate.set("y");
    message.year = 2023;
    message.second = 5;
    message.attribute = kAttrPrivate | kAttrLocal;
    message.cost = 3;
    message.origin = {2, 280, 1, 0};
    message.destination = {2, 280, 2, 0};
    message.tinySeenBy = "SEEN-BY: 280/1\r";
    message.seenBy = std::string(20000, 's');  // more than a fixed field would hold
    message.ownPath = "PATH: 280/1\r";
    message.path = std::string(5000, 'p');
    message.setText("body\r");
    const char* buffer = message.text.data();

    message.clear();
    EXPECT_TRUE(message.fromName.empty() && message.toName.empty() && message.subject.empty());
    EXPECT_TRUE(message.dateText.empty() && message.formattedDate.empty());
    EXPECT_EQ(message.year + message.month + message.day + message.hour + message.minute + message.second, 0);
    EXPECT_EQ(message.attribute, 0);
    EXPECT_EQ(message.cost, 0);
    EXPECT_EQ(message.origin, FtnAddress{});
    EXPECT_EQ(message.destination, FtnAddress{});
    EXPECT_TRUE(message.tinySeenBy.empty() && message.seenBy.empty());
    EXPECT_TRUE(message.ownPath.empty() && message.path.empty());
    EXPECT_TRUE(message.text.empty());
    // Same address and same capacity: clearing must empty the string without giving its memory
    // back.
    EXPECT_EQ(message.text.data(), buffer);
    EXPECT_EQ(message.textCapacity(), 45u * 1024);
}
