/*
 * Converts between time values, calendar fields and text, and reads the date strings of Hudson
 * headers. dateToTime replaces out-of-range input before the system calendar sees it. In the other
 * direction brokenDown picks local time or UTC and reports failure, which timeToDate turns into a
 * 1970 date and timeText into a fixed message. parseHudsonDate stands apart: it only extracts
 * numbers and does not check that they form a real date.
 */
#include "common/time/date_time.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "common/message/message_record.h"
#include "common/text/number_scan.h"
#include "platform/clock.h"
#include "platform/local_time.h"

namespace {
bool brokenDown(int64_t t, bool utc, std::tm& out) { return utc ? utcTime(t, out) : localTime(t, out); }

// The body of a Pascal-style string field: length byte, then at most maxLength characters.
std::optional<std::string_view> pascalText(std::span<const uint8_t> field, size_t maxLength) {
    if (field.empty()) return std::nullopt;
    size_t length = field[0];
    // The length byte itself takes one place, hence size() - 1; the empty check above keeps that
    // subtraction from wrapping. A 6-byte field with maxLength 5 accepts lengths 0 to 5.
    if (length > maxLength || length > field.size() - 1) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(field.data() + 1), length);
}

// count numbers, each pair separated by exactly one character of any kind ("%hu%*c%hu").
template <size_t Count>
bool scanNumbers(std::string_view text, uint16_t* (&out)[Count]) {
    size_t pos = 0;
    for (size_t i = 0; i < Count; ++i) {
        if (i > 0) {
            if (pos >= text.size()) return false;
            ++pos;
        }
        auto value = scanU16(text, pos);
        if (!value) return false;
        *out[i] = *value;
    }
    return true;
}
}  // namespace

int64_t dateToTime(int year, int month, int day, int hour, int minute, int second) {
    // Years 0 to 99 are expanded: 79 becomes 2079 and 80 becomes 1980, while 100 stays as it is
    // and falls to the 1980 default below.
    if (year >= 0 && year <= 99) year += year < 80 ? 2000 : 1900;
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) {
        year = 1980;
        month = 1;
        day = 1;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) hour = minute = second = 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value marks daylight saving as unknown, since the arguments do not tell.
    tm.tm_isdst = -1;
    return localFieldsToTime(tm);
}

int timeToDate(MessageRecord& message, int64_t t) {
    message.dateText.clear();
    std::tm tm{};
    if (!brokenDown(t, false, tm)) {
        message.year = 1970;
        message.month = 1;
        message.day = 1;
        message.hour = message.minute = message.second = 0;
        return 1;
    }
    setMessageDate(message, tm);
    return 0;
}

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 2 is stored as 2024
// and 3.
void setMessageDate(MessageRecord& message, const std::tm& tm) {
    message.year = static_cast<uint16_t>(tm.tm_year + 1900);
    message.month = static_cast<uint16_t>(tm.tm_mon + 1);
    message.day = static_cast<uint16_t>(tm.tm_mday);
    message.hour = static_cast<uint16_t>(tm.tm_hour);
    message.minute = static_cast<uint16_t>(tm.tm_min);
    message.second = static_cast<uint16_t>(tm.tm_sec);
}

int timeToDate(MessageRecord& message) { return timeToDate(message, timeNow()); }

std::string timeText(int64_t t, TimeZone zone) {
    std::tm tm{};
    if (!brokenDown(t, zone == TimeZone::utc, tm)) return "*** Illegal time ***";
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::optional<HudsonDate> parseHudsonDate(std::span<const uint8_t> timeField, std::span<const uint8_t> dateField) {
    auto timeBody = pascalText(timeField, 5);
    auto dateBody = pascalText(dateField, 8);
    if (!timeBody || !dateBody) return std::nullopt;
    HudsonDate date;
    uint16_t* timeParts[] = {&date.hour, &date.minute};
    // The pointer order sets the field order: "03-05-24" gives month 3, day 5, year 24.
    uint16_t* dateParts[] = {&date.month, &date.day, &date.year};
    if (!scanNumbers(*timeBody, timeParts) || !scanNumbers(*dateBody, dateParts)) return std::nullopt;
    return date;
}
