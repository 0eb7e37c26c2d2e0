#pragma once
// Case folding for keys and comparisons. ASCII only and locale-independent on purpose:
// stored CRC keys must not change with the setup program's setlocale().

constexpr char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

[[nodiscard]] constexpr bool isDigitAscii(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool isLowerAscii(char c) { return c >= 'a' && c <= 'z'; }
[[nodiscard]] constexpr bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
