/*
 * Reads and writes NUL-padded fields in place; a returned view points into the field itself.
 */
#include "common/text/field_text.h"

#include <algorithm>

std::string_view fixedText(std::span<const char> field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return {field.data(), static_cast<std::size_t>(end - field.begin())};
}

bool setFixedText(std::span<char> field, std::string_view value, std::size_t maxChars) {
    if (field.empty()) return false;
    const std::size_t limit = std::min(maxChars, field.size() - 1);
    if (value.size() > limit || value.find('\0') != std::string_view::npos) return false;
    // copy returns the end of the new text, and zeroing from there clears remains of a longer old
    // value.
    std::fill(std::copy(value.begin(), value.end(), field.begin()), field.end(), '\0');
    return true;
}
