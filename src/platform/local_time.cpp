#include "platform/local_time.h"

#include <mutex>
#include <unordered_map>

#include "platform/clock.h"

namespace {

constexpr int64_t kHour = 3600;
// Offsets lie between UTC-12 and UTC+14: no other solution for a local time can be further away than this.
constexpr int64_t kLargestChange = 26 * kHour;
// Hours kept at most; past that the memo starts again (messages cluster in a few hours).
constexpr size_t kKeptHours = 8192;
constexpr int64_t kIrregular = INT64_MIN;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, month 1..12.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Local seconds minus t, from the calendar fields localtime gives (so leap-second zones change it too).
int64_t offsetAt(int64_t t) {
    std::tm local{};
    if (!localTime(t, local)) return kIrregular;
    return localFieldsAsSeconds(local) - t;
}

// The one offset of every local time in the hour beginning at local second hourStart, or kIrregular when a zone
// change lies near enough to make any of them missing, doubled, or shifted. No solution of another offset can lie
// further than kLargestChange from the one found, and nowhere within that the offset differs (checked hourly:
// zones change for months, not minutes).
int64_t hourOffset(int64_t hourStart) {
    const int64_t guess = offsetAt(hourStart);
    if (guess == kIrregular) return kIrregular;
    const int64_t first = hourStart - guess;
    for (int64_t t = first - kLargestChange; t <= first + kHour + kLargestChange; t += kHour)
        if (offsetAt(t) != guess) return kIrregular;
    if (offsetAt(first + kHour - 1) != guess) return kIrregular;
    return guess;
}

// mktime starts its search from the offset of its previous answer, and in a doubled hour that choice is the
// answer. When offsets were answered here since, mktime is first shown the last of them, so it chooses as it
// would have without the memo.
class LocalTimeMemo {
public:
    int64_t toTime(const std::tm& fields) {
        std::lock_guard lock(mutex_);
        if (fields.tm_isdst >= 0) return callMktime(fields);
        const int64_t local = localFieldsAsSeconds(fields);
        const int64_t hour = floorDiv(local, kHour);
        const int64_t offset = offsetOfHour(hour);
        if (offset == kIrregular) return callMktime(fields);
        const int64_t t = local - offset;
        if (t < 0 || t > kLatestConvertibleTime) return callMktime(fields);
        lastAnswered_ = fields;
        lastAnswered_.tm_isdst = -1;
        answeredSinceMktime_ = true;
        return t;
    }

    void forget() {
        std::lock_guard lock(mutex_);
        offsets_.clear();
        lastHour_ = lastOffset_ = kIrregular;
        answeredSinceMktime_ = false;
    }

private:
    int64_t offsetOfHour(int64_t hour) {
        if (hour == lastHour_) return lastOffset_;
        auto found = offsets_.find(hour);
        if (found == offsets_.end()) {
            if (offsets_.size() >= kKeptHours) offsets_.clear();
            found = offsets_.emplace(hour, hourOffset(hour * kHour)).first;
        }
        lastHour_ = hour;
        lastOffset_ = found->second;
        return lastOffset_;
    }

    int64_t callMktime(const std::tm& fields) {
        if (answeredSinceMktime_) {
            std::tm shown = lastAnswered_;
            std::mktime(&shown);
            answeredSinceMktime_ = false;
        }
        std::tm copy = fields;
        return static_cast<int64_t>(std::mktime(&copy));
    }

    std::mutex mutex_;
    std::unordered_map<int64_t, int64_t> offsets_;
    int64_t lastHour_ = kIrregular;
    int64_t lastOffset_ = kIrregular;
    std::tm lastAnswered_{};
    bool answeredSinceMktime_ = false;
};

LocalTimeMemo& memo() {
    static LocalTimeMemo instance;
    return instance;
}

}  // namespace

int64_t localFieldsAsSeconds(const std::tm& fields) {
    const int64_t months = int64_t{fields.tm_mon};
    const int64_t year = int64_t{fields.tm_year} + 1900 + floorDiv(months, 12);
    const int64_t month = months - floorDiv(months, 12) * 12 + 1;
    const int64_t days = daysFromCivil(year, month, 1) + int64_t{fields.tm_mday} - 1;
    return days * 86400 + int64_t{fields.tm_hour} * kHour + int64_t{fields.tm_min} * 60 + int64_t{fields.tm_sec};
}

int64_t localFieldsToTime(const std::tm& fields) { return memo().toTime(fields); }

void forgetLocalTimeOffsets() { memo().forget(); }
