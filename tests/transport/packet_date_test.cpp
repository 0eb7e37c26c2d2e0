/*
 * Feeds date texts in several notations to parsePacketDate and checks the fields it fills in a
 * MessageRecord. Text that is long enough yields a date, with unusable parts replaced by defaults;
 * text that is too short makes the call return false.
 */
#include <gtest/gtest.h>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/time/packet_date.h"

TEST(PacketDate, FormsAndCorrections) {
    struct Row {
        const char* text;
        uint16_t year, month, day, hour, minute, second;
    } rows[] = {
        {"05 Mar 24  13:07:09", 2024, 3, 5, 13, 7, 9},
        {"Tue  5 Mar 24 13:07", 2024, 3, 5, 13, 7, 0},  // week day in front, no seconds
        {"Tue 5 Mar 24 13:07", 2024, 3, 5, 13, 7, 0},
        {"05-03-24 13:07:09", 2024, 3, 5, 13, 7, 9},
        {"31 Feb 99 25:61:00", 1999, 2, 31, 0, 0, 0},      // the calendar is left to later steps
        {"01 dec 79  23:59:59", 2079, 12, 1, 23, 59, 59},  // case of the month name does not matter
        {"01 Xyz 80  00:00:00", 1980, 1, 1, 0, 0, 0},      // unknown month name
        {"00 Jan 150 00:00:00", 2050, 1, 1, 0, 0, 0},      // 100-199 taken modulo 100; day 0
        {"12 Jan 1999 10:00:00", 1999, 1, 12, 10, 0, 0},
        {"12 Jan 250 10:00:00", 1980, 1, 12, 10, 0, 0},
        {"12-13-24 10:00:00", 2024, 1, 12, 10, 0, 0},  // month 13
        {"-5--3--24 10:00:00", 1980, 1, 1, 10, 0, 0},  // signs read like numbers, then corrected
        {"99999 Jan 99999 99999:1:1", 65535, 1, 1, 0, 1, 1},
    };
    // Parts are corrected one by one: in the last row hour 99999 becomes 0 while minute 1 and
    // second 1 stay, and the year stops at 65535.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        MessageRecord m(45);
        ASSERT_TRUE(parsePacketDate(r.text, m));
        EXPECT_EQ(m.year, r.year);
        EXPECT_EQ(m.month, r.month);
        EXPECT_EQ(m.day, r.day);
        EXPECT_EQ(m.hour, r.hour);
        EXPECT_EQ(m.minute, r.minute);
        EXPECT_EQ(m.second, r.second);
    }
}

TEST(PacketDate, TooShortFailsAndNonsenseBecomes1980) {
    MessageRecord m(45);
    EXPECT_FALSE(parsePacketDate("05 Mar 24 13:0", m));  // 14 characters
    testing::internal::CaptureStdout();
    // The escape character has to reach the screen as '?', otherwise text from a packet could
    // steer the terminal. The call still returns true because the text is long enough.
    EXPECT_TRUE(parsePacketDate("no date \x1b[2J here", m));
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_NE(screen.find("Error in pkt date: no date ?[2J here"), std::string::npos) << screen;
    EXPECT_EQ(m.year, 1980);
    EXPECT_EQ(m.month, 1);
    EXPECT_EQ(m.day, 1);
    EXPECT_EQ(m.hour + m.minute + m.second, 0);
}
