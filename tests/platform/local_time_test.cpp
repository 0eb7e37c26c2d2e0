/*
 * Compares localFieldsToTime with the C library's mktime over thousands of dates in several zones,
 * and localFieldsAsSeconds with timegm. TimeZoneScope sets the zone first, since dateTable looks
 * for the offset changes of the zone in force. byMktime and byMemo then convert the same list from
 * the same starting date, and the answers are compared one by one. The order of calls is part of
 * the test: a local time that occurs twice is resolved according to the answer before it.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

// Takes the year and month as written in a date and shifts them to what std::tm holds. Values out
// of range pass through unchanged, so month 0 becomes tm_mon -1.
std::tm fields(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value leaves it to the conversion to find out whether summer time applies.
    tm.tm_isdst = -1;
    return tm;
}

std::string describe(const std::tm& tm) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return text;
}

// Seconds east of UTC in force at t, with summer time included.
int64_t offsetOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Local times every ten minutes (and a second before each) over two days around each change of the zone's
// offset in the years given, found by asking localtime every half hour.
void addAroundChanges(std::vector<std::tm>& out, std::initializer_list<int> years) {
    for (int year : years) {
        std::tm start = fields(year, 1, 1, 0, 0, 0);
        std::time_t t = timegm(&start);
        // 366 days cover a leap year; in other years the search runs one day into the next.
        const std::time_t end = t + 366 * 86400;
        for (int64_t before = offsetOf(t); t < end; t += 1800) {
            const int64_t now = offsetOf(t);
            if (now == before) continue;
            before = now;
            // Adding the offset gives the local clock reading as if it were UTC, so gmtime_r below
            // yields local fields. In Berlin the change of 26 March 2023 at 01:00 UTC, with the
            // new offset of 7200, gives 03:00.
            std::time_t local = t + static_cast<std::time_t>(now);
            std::tm around{};
            for (std::time_t at = local - 86400; at <= local + 86400; at += 600) {
                gmtime_r(&at, &around);
                around.tm_isdst = -1;
                out.push_back(around);
                around.tm_sec = 59;
                // At a full hour the minute becomes -1: 02:00:00 turns into 02:-1:59, which means
                // 01:59:59. The conversions have to normalise this.
                --around.tm_min;
                out.push_back(around);
            }
        }
    }
}

// Dates of every kind for the zone set now: around its changes, random ones from 1900 to 2200, fields out of range.
std::vector<std::tm> dateTable() {
    std::vector<std::tm> table;
    addAroundChanges(table, {1980, 1996, 2011, 2023, 2037, 2038, 2060, 2099});
    // The fixed seed gives the same dates in every run, so a failure can be repeated.
    std::mt19937 random(26);
    for (int i = 0; i < 3000; ++i) {
        const int year = 1900 + static_cast<int>(random() % 300);
        // Days go up to 31 in every month, so dates such as 31 February occur as well.
        table.push_back(fields(year, 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 31),
                               static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                               static_cast<int>(random() % 60)));
    }
    const std::tm unusual[] = {
        fields(2023, 2, 30, 12, 0, 0),    fields(2023, 14, 1, 12, 0, 0),    fields(2023, 0, 1, 12, 0, 0),
        fields(2023, -13, 1, 12, 0, 0),   fields(2023, 3, 26, 1, 75, 0),    fields(2023, 10, 29, 2, -30, 0),
        fields(2023, 6, 0, 0, 0, 0),      fields(1970, 1, 1, 0, 0, 0),      fields(1969, 12, 31, 23, 59, 59),
        fields(1901, 12, 13, 20, 45, 52), fields(2038, 1, 19, 3, 14, 8),    fields(3000, 12, 31, 23, 59, 59),
        fields(3001, 1, 1, 0, 0, 0),      fields(2099, 12, 31, 23, 59, 59), fields(1980, 1, 1, 0, 0, 0),
    };
    table.insert(table.end(), std::begin(unusual), std::end(unusual));
    return table;
}

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz) {
        // Stays empty when TZ was not set, and the destructor then removes the variable. An empty
        // but set TZ is kept apart from that.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        initTimeZone();
    }
    ~TimeZoneScope() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // Changing the variable is not enough: the zone has to be read again, or later tests would
        // run in this one.
        initTimeZone();
    }
    // A copy would restore the variable a second time, possibly in the middle of another scope.
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> saved_;
};

// mktime carries its last answer into the next search, so both sides start from the same call and see the
// dates in the same order.
std::vector<int64_t> byMktime(const std::vector<std::tm>& dates, const std::tm& first) {
    // mktime rewrites the fields it is given, so it gets a copy here and in the loop below.
    std::tm start = first;
    std::mktime(&start);
    std::vector<int64_t> out;
    for (std::tm tm : dates) out.push_back(static_cast<int64_t>(std::mktime(&tm)));
    return out;
}

std::vector<int64_t> byMemo(const std::vector<std::tm>& dates, const std::tm& first) {
    // Drops what earlier runs left behind, so the answers depend only on first and on the order of
    // dates.
    initTimeZone();
    std::tm start = first;
    std::mktime(&start);
    std::vector<int64_t> out;
    for (const std::tm& tm : dates) out.push_back(localFieldsToTime(tm));
    return out;
}

}  // namespace

TEST(LocalFieldsToTime, SameAsMktimeInEveryZoneAndOrder) {
    // Lord Howe shifts by half an hour and Apia skipped a whole day in 2011, one of the years in
    // dateTable. The last entry is a rule written out in full, which needs no zone file.
    const char* zones[] = {"Europe/Berlin",       "America/New_York", "UTC",
                           "Australia/Lord_Howe", "Pacific/Apia",     "EST5EDT,M3.2.0,M11.1.0"};
    // One start lies in July and one in January, so the first doubled hour is reached from summer
    // time and from winter time.
    const std::tm starts[] = {fields(2023, 7, 1, 12, 0, 0), fields(2023, 1, 1, 12, 0, 0)};
    for (const char* zone : zones) {
        TimeZoneScope scope(zone);
        // Must follow the scope above, as the table depends on the zone. The name means the order
        // dateTable built, in contrast to the shuffled copy.
        const std::vector<std::tm> sorted = dateTable();
        std::vector<std::tm> mixed = sorted;
        std::shuffle(mixed.begin(), mixed.end(), std::mt19937(7));
        const std::vector<std::tm>& shuffled = mixed;
        // UTC has no changes, so its table is the smallest: 3000 random dates and 15 unusual ones.
        ASSERT_GT(sorted.size(), 3000u);
        for (const std::vector<std::tm>* dates : {&sorted, &shuffled}) {
            for (const std::tm& start : starts) {
                const std::vector<int64_t> expected = byMktime(*dates, start);
                const std::vector<int64_t> got = byMemo(*dates, start);
                size_t wrong = 0;
                // Stops after five differences in a run, so that one broken zone does not flood
                // the output.
                for (size_t i = 0; i < dates->size() && wrong < 5; ++i) {
                    if (got[i] == expected[i]) continue;
                    ++wrong;
                    ADD_FAILURE() << zone << " " << describe((*dates)[i]) << " (after " << describe(start)
                                  << "): " << got[i] << " instead of " << expected[i];
                }
            }
        }
    }
}

TEST(LocalFieldsToTime, DoubledHourFollowsTheAnswerBefore) {
    TimeZoneScope scope("Europe/Berlin");
    // Clocks went back from 03:00 to 02:00 that night, so 02:30 occurs at 00:30 and at 01:30 UTC.
    // The two answers expected below differ by 3600.
    const std::tm doubled = fields(2023, 10, 29, 2, 30, 0);
    EXPECT_EQ(localFieldsToTime(fields(2023, 7, 1, 12, 0, 0)), 1688205600);
    EXPECT_EQ(localFieldsToTime(doubled), 1698539400);  // summer time, as after a summer date
    EXPECT_EQ(localFieldsToTime(fields(2023, 1, 1, 12, 0, 0)), 1672570800);
    EXPECT_EQ(localFieldsToTime(doubled), 1698543000);                        // winter time
    // Clocks jump from 02:00 to 03:00, so 02:30 does not exist. Coming after a winter answer it is
    // read with the winter offset, which gives 01:30 UTC, shown as 03:30 in summer time.
    EXPECT_EQ(localFieldsToTime(fields(2023, 3, 26, 2, 30, 0)), 1679794200);  // the hour that is missing
}

TEST(LocalFieldsToTime, ZoneChangeForgetsKeptOffsets) {
    const std::tm noon = fields(2023, 7, 1, 12, 0, 0);
    int64_t berlin = 0;
    {
        TimeZoneScope scope("Europe/Berlin");
        berlin = localFieldsToTime(noon);
    }
    TimeZoneScope scope("America/New_York");
    // Noon in July is 10:00 UTC in Berlin and 16:00 UTC in New York. An offset kept from the first
    // zone would make the difference 0.
    EXPECT_EQ(localFieldsToTime(noon) - berlin, 6 * 3600);
}

TEST(LocalFieldsAsSeconds, NormalisesLikeTimegm) {
    // Covers fields that carry into the next larger one and both century rules: 1900 has no 29
    // February, 2400 has one. Month 14 of 2023 means February 2024, and month -1 means November
    // 2022.
    const std::tm cases[] = {
        fields(2023, 2, 30, 12, 0, 0), fields(2024, 2, 29, 23, 59, 59),   fields(2023, 14, 1, 0, 0, 0),
        fields(2023, -1, 1, 0, 0, 0),  fields(1900, 3, 1, 0, 0, 0),       fields(1601, 1, 1, 0, 0, 0),
        fields(2400, 2, 29, 0, 0, 0),  fields(2023, 6, -40, -5, 130, -7), fields(1969, 12, 31, 23, 59, 59)};
    for (std::tm tm : cases) {
        SCOPED_TRACE(describe(tm));
        // Taken before timegm, which normalises tm in place and would hide the odd fields from
        // this call.
        const int64_t seconds = localFieldsAsSeconds(tm);
        EXPECT_EQ(seconds, static_cast<int64_t>(timegm(&tm)));
    }
}
