/*
 * Checks the conversions between calendar fields, time values and text, and the reader for Hudson
 * date and time fields. dateToTime takes local fields, so its results are turned back into local
 * text before they are compared. timeText and timeToDate go the other way and share one upper
 * limit, kLatestConvertibleTime. The Hudson cases use length-prefixed fields, built valid by a
 * helper and then damaged by hand where a refusal is expected.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "common/message/message_record.h"
#include "common/time/date_time.h"
#include "platform/clock.h"

namespace {
// Local calendar fields of a time value, independent of the machine's time zone.
std::string localFields(int64_t t) {
    std::time_t value = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&value, &tm);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}
}  // namespace

TEST(DateToTime, NormalisesAndReplacesImpossibleValues) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* expected;
    };
    // Short years split at 80: 79 becomes 2079 and 80 becomes 1980. Full years hold from 1980 to
    // 2099, so 100, 1979 and 2100 turn the date into 1980-01-01 while a valid time stays. A day up
    // to 31 passes the range check even in a shorter month: 30 February 1995 runs two days past
    // the 28th and lands on 2 March.
    const Case cases[] = {
        {95, 2, 30, 25, 0, 0, "1995-03-02 00:00:00"},  // day carried by the calendar, hour zeroes time
        {79, 12, 31, 23, 59, 59, "2079-12-31 23:59:59"},
        {80, 1, 1, 0, 0, 0, "1980-01-01 00:00:00"},
        {0, 6, 15, 12, 30, 0, "2000-06-15 12:30:00"},
        {2023, 2, 16, 10, 60, 0, "2023-02-16 00:00:00"},  // minute above 59
        {2023, 2, 16, 10, 5, 60, "2023-02-16 00:00:00"},  // second above 59
        {2023, 13, 16, 10, 5, 6, "1980-01-01 10:05:06"},  // month: date replaced, time kept
        {2023, 0, 16, 10, 5, 6, "1980-01-01 10:05:06"},
        {2023, 2, 0, 10, 5, 6, "1980-01-01 10:05:06"},
        {2023, 2, 32, 10, 5, 6, "1980-01-01 10:05:06"},
        {100, 5, 5, 1, 2, 3, "1980-01-01 01:02:03"},
        {1979, 5, 5, 1, 2, 3, "1980-01-01 01:02:03"},
        {2100, 5, 5, 1, 2, 3, "1980-01-01 01:02:03"},
        {2099, 12, 31, 0, 0, 0, "2099-12-31 00:00:00"},
        {-1, 5, 5, -1, 2, 3, "1980-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(localFields(dateToTime(c.year, c.month, c.day, c.hour, c.minute, c.second)), c.expected);
    }
}

TEST(TimeText, LocalUtcAndIllegal) {
    EXPECT_EQ(timeText(0, TimeZone::utc), "1970-01-01 00:00:00");
    EXPECT_EQ(timeText(kLatestConvertibleTime, TimeZone::utc), "3000-12-31 23:59:59");
    EXPECT_EQ(timeText(-1, TimeZone::utc), "*** Illegal time ***");
    EXPECT_EQ(timeText(-1), "*** Illegal time ***");
    // One second past the limit gives the same fixed text as a negative time.
    EXPECT_EQ(timeText(kLatestConvertibleTime + 1, TimeZone::utc), "*** Illegal time ***");
    const int64_t t = dateToTime(2023, 2, 16, 8, 9, 10);
    // Without a zone argument the text is in local time, so it gives back the fields that
    // dateToTime took.
    EXPECT_EQ(timeText(t), "2023-02-16 08:09:10");
}

TEST(TimeToDate, FillsFieldsAndEmptiesDateText) {
    MessageRecord message(45);
    // Filled beforehand, so that the check for empty text proves the call cleared it.
    message.dateText.set("16 Feb 23  08:09:10");
    EXPECT_EQ(timeToDate(message, dateToTime(2023, 2, 16, 8, 9, 10)), 0);
    EXPECT_TRUE(message.dateText.empty());
    const std::vector<int> fields{message.year, message.month,  message.day,
                                  message.hour, message.minute, message.second};
    EXPECT_EQ(fields, (std::vector<int>{2023, 2, 16, 8, 9, 10}));

    message.dateText.set("x");
    // An illegal time returns 1 but still fills the record. The fields are a fixed start of 1970,
    // not the local form of time 0, which would differ between time zones.
    EXPECT_EQ(timeToDate(message, -5), 1);
    const std::vector<int> epoch{message.year, message.month,  message.day,
                                 message.hour, message.minute, message.second};
    EXPECT_EQ(epoch, (std::vector<int>{1970, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(message.dateText.empty());
    EXPECT_EQ(timeToDate(message, kLatestConvertibleTime + 1), 1);

    // Without a time argument the result depends on the clock, so only a lower bound for the year
    // can be checked.
    EXPECT_EQ(timeToDate(message), 0);
    EXPECT_GE(message.year, 2023);
}

namespace {
// Builds a length-prefixed field of width + 1 bytes: the length, the text, then zeroes.
// pascal("8:9", 5) gives 3, '8', ':', '9', 0, 0. The length byte comes from the whole body while
// the copy stops at width, so a longer body would claim more than is stored.
std::vector<uint8_t> pascal(std::string_view body, size_t width) {
    std::vector<uint8_t> field(width + 1, 0);
    field[0] = static_cast<uint8_t>(body.size());
    for (size_t i = 0; i < body.size() && i < width; ++i) field[i + 1] = static_cast<uint8_t>(body[i]);
    return field;
}
}  // namespace

TEST(ParseHudsonDate, LengthsAndNumbers) {
    auto date = parseHudsonDate(pascal("08:09", 5), pascal("02-16-23", 8));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->hour, 8);
    EXPECT_EQ(date->minute, 9);
    EXPECT_EQ(date->month, 2);
    EXPECT_EQ(date->day, 16);
    // The year is returned as written, with two digits; dateToTime accepts such short years.
    EXPECT_EQ(date->year, 23);

    // One-digit numbers and a slash as separator are read as well.
    auto loose = parseHudsonDate(pascal("8:9", 5), pascal("2/6/99", 8));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->year, 99);

    struct Bad {
        std::vector<uint8_t> time, date;
        const char* why;
    };
    std::vector<uint8_t> longTime = pascal("08:09", 5);
    longTime[0] = 6;  // length above 5
    // The extra byte makes the field as long as its length byte claims, so the refusal must come
    // from the limit of 5 and not from a short field.
    longTime.push_back('0');
    std::vector<uint8_t> longDate = pascal("02-16-23", 8);
    longDate[0] = 9;
    longDate.push_back('0');
    std::vector<uint8_t> pastField = pascal("08:09", 5);
    // Leaves the length 5 followed by just two characters.
    pastField.resize(3);  // length byte claims more than the field holds
    const Bad bad[] = {
        {longTime, pascal("02-16-23", 8), "time too long"},
        {pascal("08:09", 5), longDate, "date too long"},
        {pascal("08", 5), pascal("02-16-23", 8), "no minutes"},
        {pascal("08:", 5), pascal("02-16-23", 8), "separator only"},
        {pascal("08:09", 5), pascal("02-16", 8), "no year"},
        {pascal("", 5), pascal("02-16-23", 8), "empty time"},
        {pascal("ab:cd", 5), pascal("02-16-23", 8), "not numbers"},
        {pastField, pascal("02-16-23", 8), "field too short"},
        {{}, pascal("02-16-23", 8), "no field"},
    };
    for (const Bad& b : bad) EXPECT_FALSE(parseHudsonDate(b.time, b.date)) << b.why;
}
