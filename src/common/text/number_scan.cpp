/*
 * Reads decimal numbers on a local copy of the position, which is written back only on success.
 */
#include "common/text/number_scan.h"

namespace {
bool isSpaceAscii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

std::optional<uint16_t> scanDigitsU16(std::string_view text, size_t& pos) {
    size_t at = pos;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[at] - '0');
        // Testing after each digit keeps the 32-bit value from wrapping: it never passes 65535 *
        // 10 + 9 = 655359.
        if (value > 0xFFFF) return std::nullopt;
        ++at;
    }
    if (at == pos) return std::nullopt;
    pos = at;
    return static_cast<uint16_t>(value);
}

std::optional<uint16_t> scanU16(std::string_view text, size_t& pos) {
    size_t at = pos;
    while (at < text.size() && isSpaceAscii(text[at])) ++at;
    const auto value = scanDigitsU16(text, at);
    if (value) pos = at;
    return value;
}
