#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Splits a line into words: a word ends at a blank, a word that begins with a double quote
// runs to the next double quote (quotes dropped), the last word runs to the end. Runs of
// blanks between words are skipped. Only the first kTokenTextLimit characters are used.
inline constexpr size_t kTokenTextLimit = 323;

struct TokenReader {
    std::string text;  // own copy; returned words point into it
    size_t position = 0;
};

// Starts on a new text and returns its first word. Words stay valid until the reader is
// started again or destroyed.
[[nodiscard]] std::optional<std::string_view> startTokens(TokenReader& reader, std::string_view text);
// The following word, or nothing when no text is left.
[[nodiscard]] std::optional<std::string_view> nextToken(TokenReader& reader);
