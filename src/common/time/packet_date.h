#pragma once
#include <cstddef>
#include <string_view>

struct MessageRecord;

// A packed message's date shorter than this is no date: the message counts as garbage.
inline constexpr size_t kMinPacketDateLength = 15;

// Reads a packed message's date ("05 Mar 24  13:07:09", "Tue  5 Mar 24 13:07",
// "05-03-24 13:07:09") into the six date fields of message; dateText is left alone.
// False only when the text is too short. A date in neither form is logged and becomes
// 1 January 1980 00:00:00; out-of-range fields are set to their first value.
[[nodiscard]] bool parsePacketDate(std::string_view text, MessageRecord& message);
