#pragma once
// The origin line of echomail, " * Origin: text (address)": the address of the system that wrote the message.
#include <optional>
#include <string_view>

#include "common/address/ftn_address.h"

// The address in parentheses at the end of the last origin line of the text; none when there is no origin line or
// its end holds no address.
[[nodiscard]] std::optional<FtnAddress> originLineAddress(std::string_view text);
