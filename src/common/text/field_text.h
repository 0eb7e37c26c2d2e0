#pragma once
// Fixed-width text fields of stored records: NUL-terminated, zero-filled.
// Reading never runs past the field; writing never truncates.
#include <cstddef>
#include <span>
#include <string_view>

// The text up to the first NUL, or the whole field when it has none.
std::string_view fixedText(std::span<const char> field);

// Stores value zero-filled, keeping room for the terminator. Refuses (and leaves the field
// unchanged) a value longer than maxChars or than the field's width - 1, or one holding a NUL.
[[nodiscard]] bool setFixedText(std::span<char> field, std::string_view value, std::size_t maxChars);

template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return fixedText(std::span<const char>(field, N));
}

template <std::size_t N>
bool setFieldText(char (&field)[N], std::string_view value, std::size_t maxChars = N - 1) {
    return setFixedText(std::span<char>(field, N), value, maxChars);
}
