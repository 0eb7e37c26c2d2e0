/*
 * Formats a zone offset as hours and minutes, with a sign only west of UTC.
 */
#include "common/message/tzutc_text.h"

#include <cstdio>
#include <ctime>

std::string tzutcTextForOffset(long secondsEast) {
    // Counting west flips the sign: 19800 seconds east gives -330 and "0530", -18000 gives 300 and
    // "-0500".
    long bias = -secondsEast / 60;  // minutes west of UTC
    unsigned long magnitude = bias < 0 ? static_cast<unsigned long>(-bias) : static_cast<unsigned long>(bias);
    char text[32];
    std::snprintf(text, sizeof text, "%s%02lu%02lu", bias > 0 ? "-" : "", magnitude / 60, magnitude % 60);
    return text;
}

std::optional<std::string> tzutcText() {
    time_t now = time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return std::nullopt;
    return tzutcTextForOffset(local.tm_gmtoff);
}
