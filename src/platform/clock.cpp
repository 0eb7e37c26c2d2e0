/*
 * Wraps the system clocks, calendar conversion and sleeping, with times as 64-bit seconds or
 * milliseconds. The conversions share one range check and report failure instead of giving a wrong
 * date.
 */
#include "platform/clock.h"

#include <sched.h>
#include <cerrno>

#include "platform/local_time.h"

namespace {

int64_t readMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Zero point of monotonicMs, taken while the program's static data is initialised.
const int64_t programStartMs = readMs(CLOCK_MONOTONIC);

bool convertible(int64_t t) { return t >= 0 && t <= kLatestConvertibleTime; }

}  // namespace

void initTimeZone() {
    tzset();
    // Offsets remembered under the previous TZ would otherwise still be used.
    forgetLocalTimeOffsets();
}

int64_t monotonicMs() { return readMs(CLOCK_MONOTONIC) - programStartMs; }

WallTime wallTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {static_cast<int64_t>(ts.tv_sec), static_cast<unsigned>(ts.tv_nsec / 1000000)};
}

int64_t timeNow() { return static_cast<int64_t>(time(nullptr)); }

bool localTime(int64_t t, std::tm& out) {
    time_t value = static_cast<time_t>(t);
    return convertible(t) && localtime_r(&value, &out) != nullptr;
}

bool utcTime(int64_t t, std::tm& out) {
    time_t value = static_cast<time_t>(t);
    return convertible(t) && gmtime_r(&value, &out) != nullptr;
}

std::optional<long> utcOffsetNow() {
    std::tm local{};
    if (!localTime(timeNow(), local)) return std::nullopt;
    return local.tm_gmtoff;
}

int64_t utcOffsetByReadBack(int64_t t) {
    std::tm utc{};
    if (!utcTime(t, utc)) return 0;
    // Lets the system decide whether daylight saving applies to these fields. At UTC+1 without it,
    // t = 7200 gives 02:00, which reads back as 3600, so the result is 3600.
    utc.tm_isdst = -1;
    const int64_t readBack = localFieldsToTime(utc);
    return readBack == -1 ? 0 : t - readBack;
}

void sleepMs(unsigned ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // nanosleep stores the time left in ts, so a sleep cut short by a signal goes on for the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void yieldProcessor() { sched_yield(); }
