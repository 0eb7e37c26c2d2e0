#pragma once
#include <optional>
#include <string>

// TZUTC value of the local time zone now: "0100" east of UTC, "-0500" west of it; nothing
// when the local time cannot be read.
[[nodiscard]] std::optional<std::string> tzutcText();
// The same for an offset in seconds east of UTC (as tm_gmtoff).
std::string tzutcTextForOffset(long secondsEast);
