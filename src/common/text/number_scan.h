#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Reads an unsigned 16-bit number at pos the way "%hu" does (leading white space is
// skipped), but refuses signs and values above 65535 instead of wrapping them.
// On success pos is moved behind the digits; on failure pos is unchanged.
[[nodiscard]] std::optional<uint16_t> scanU16(std::string_view text, size_t& pos);
// The same without skipping white space: digits must begin at pos.
[[nodiscard]] std::optional<uint16_t> scanDigitsU16(std::string_view text, size_t& pos);
