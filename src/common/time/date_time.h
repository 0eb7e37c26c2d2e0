#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

struct MessageRecord;

// Time values are seconds since 1970. Values below 0 or above kLatestConvertibleTime (year 3000) are
// treated as not convertible, as on the original platform.

// Calendar date in local time -> time value. Two-digit years mean 1980-2079; an
// impossible date becomes 1 January 1980 and an impossible time 00:00:00; the rest (such
// as 30 February) is normalised by the calendar. -1 when the system cannot convert it.
[[nodiscard]] int64_t dateToTime(int year, int month, int day, int hour, int minute, int second);

// Fills the six date fields of message from the local time of t and empties its
// dateText. Returns 0, or 1 with the date 1970-01-01 00:00:00 when t is not convertible.
[[nodiscard]] int timeToDate(MessageRecord& message, int64_t t);
// The same with the current time.
int timeToDate(MessageRecord& message);
// The six date fields of message from broken-down calendar fields.
void setMessageDate(MessageRecord& message, const std::tm& tm);

enum class TimeZone { local, utc };
// "YYYY-MM-DD hh:mm:ss" in local time (or UTC); "*** Illegal time ***" when not convertible.
std::string timeText(int64_t t, TimeZone zone = TimeZone::local);

struct HudsonDate {
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t year = 0;  // two digits, as stored
};

// Reads the length-prefixed time ("hh:mm", length at most 5) and date ("mm-dd-yy", at most
// 8) strings of a Hudson header, each given whole with its length byte. Empty when a
// length is too large or a number is missing.
[[nodiscard]] std::optional<HudsonDate> parseHudsonDate(std::span<const uint8_t> timeField,
                                                        std::span<const uint8_t> dateField);
