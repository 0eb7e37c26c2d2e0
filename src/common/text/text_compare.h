#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Case-insensitive comparisons fold to upper case (ASCII only). The end of a view counts
// as a NUL, so a shorter string orders before a longer one with the same start.
int compareNoCase(std::string_view a, std::string_view b);
// Over at most n characters; n = 0 gives 0.
int compareNoCaseN(std::string_view a, std::string_view b, size_t n);

// Position of the first case-insensitive occurrence, npos when none. An empty pattern is
// found at 0.
size_t findNoCase(std::string_view text, std::string_view pattern);

// Position of the first CR or LF at or behind from; npos when none.
size_t findLineEnd(std::string_view text, size_t from = 0);

// First occurrence of pattern at the start of text or directly behind a CR or LF (kludge
// and control lines); npos when none.
size_t findLine(std::string_view text, std::string_view pattern);
size_t findLineNoCase(std::string_view text, std::string_view pattern);

// Puts text into buffer at position (clamped to the end) and returns the position behind
// it, so consecutive calls keep their insertions in call order.
size_t insertText(std::string& buffer, size_t position, std::string_view text);

// Last occurrence of wanted in the part of text before the first stop character; npos
// when none.
size_t lastBefore(std::string_view text, char stop, char wanted);
