#pragma once
// The date text of a stored .MSG header, read into the six date fields of a message.
#include <string_view>

struct MessageRecord;

inline constexpr std::string_view kMsgMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Accepts "dd-mm-yyyy hh:mm[:ss]" and "dd Mmm yy hh:mm[:ss]", either with a leading week
// day ("Mon "). Fields out of range are reset to their first value. False when neither
// form fits: the date is then 1 January 1980, 00:00.
[[nodiscard]] bool parseMsgDate(std::string_view text, MessageRecord& record);
