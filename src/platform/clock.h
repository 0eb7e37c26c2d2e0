#pragma once
// Clocks, calendar conversion and sleeping.
#include <cstdint>
#include <ctime>
#include <optional>

// Times outside 1970 .. year 3000 are treated as not convertible, as the stored formats expect.
inline constexpr int64_t kLatestConvertibleTime = 32535215999;

// Call once at start, and again after TZ changes: reads TZ (which is left as the user set it).
void initTimeZone();

// Milliseconds of the monotonic clock since the program started (wall time, not CPU time).
int64_t monotonicMs();

struct WallTime {
    int64_t seconds = 0;  // since 1970, UTC
    unsigned milliseconds = 0;
};
WallTime wallTimeNow();
int64_t timeNow();

// Broken-down time; false when t is not convertible.
[[nodiscard]] bool localTime(int64_t t, std::tm& out);
[[nodiscard]] bool utcTime(int64_t t, std::tm& out);
// Seconds east of UTC for the current moment (tm_gmtoff); none when conversion fails.
[[nodiscard]] std::optional<long> utcOffsetNow();

// t minus its UTC calendar fields read back as local time (daylight saving left to the system).
int64_t utcOffsetByReadBack(int64_t t);

void sleepMs(unsigned ms);
// Gives up the rest of the time slice (a zero-length sleep).
void yieldProcessor();
