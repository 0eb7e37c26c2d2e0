#pragma once
// Local calendar fields to a time value, as mktime gives them, without mktime's look at the zone file per call.
#include <cstdint>
#include <ctime>

// mktime of fields with tm_isdst = -1 (fields itself is not normalised); -1 when it cannot be converted. Hours
// clear of a zone change (26 hours either side, the largest change there is) are answered from offsets kept per
// hour of local time; other hours, and times outside the convertible range, go to mktime itself. initTimeZone
// forgets the kept offsets.
[[nodiscard]] int64_t localFieldsToTime(const std::tm& fields);

// Local calendar fields counted as seconds since 1970 as if they were UTC, normalised as mktime normalises
// them (30 February is 2 March, minute 75 the next hour's 15).
int64_t localFieldsAsSeconds(const std::tm& fields);

void forgetLocalTimeOffsets();
