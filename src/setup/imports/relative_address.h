#pragma once
// Addresses written relative to the one before, as area lists abbreviate them: "2:280/1 2 .5 3:10/1" is 2:280/1,
// 2:280/2, 2:280/2.5 and 3:10/1.
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/address/ftn_address.h"

struct LeadingNumber {
    unsigned value = 0;
    size_t length = 0;
};
// The decimal number (at most 65535) at the start of text; none without a digit.
[[nodiscard]] std::optional<LeadingNumber> leadingNumber(std::string_view text);

// The address a word gives, read relative to previous (which it then becomes); none when it gives no address.
// A zone word needs net/node; ".p" keeps net and node; "n" and "n.p" keep the net.
[[nodiscard]] std::optional<FtnAddress> relativeAddress(std::string_view word, FtnAddress& previous);
