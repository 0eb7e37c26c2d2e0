#pragma once
// Code page 437 as the screen shows it: every byte has a glyph, the control bytes included,
// so a cell never reaches the terminal as a raw byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

char32_t cp437ToUnicode(uint8_t byte);
// The byte whose glyph is the character; none when code page 437 has no such glyph.
// Printable ASCII maps to itself; the control glyphs are not taken back (keys 1-31 are Ctrl keys).
[[nodiscard]] std::optional<uint8_t> unicodeToCp437(char32_t character);

// Stored texts (code page 437) as UTF-8 and back. The way back refuses a character with no byte:
// refused then holds it, as UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
[[nodiscard]] std::optional<std::string> utf8ToCp437(std::string_view text, std::string& refused);
