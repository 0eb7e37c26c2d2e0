#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Message texts end their lines with CR; an LF right after a CR belongs to the line end and
// 0x8D is a soft CR. Kludge lines begin with 0x01.
inline constexpr char kSoftCr = '\x8d';

// Removes from position up to and including the next CR and one LF directly after it; with
// no CR behind position everything from there is removed.
void deleteFirstLine(std::string& text, size_t position);

// Passes n lines (each up to its CR, then all CR and LF that follow) and inserts there; at
// the end of the text when it has fewer lines. Returns the position behind the insertion.
size_t insertAfterLines(std::string& text, std::string_view insertion, size_t n);

// The subject without leading "Re:" / "(R)" markers (any letter case) and blanks.
std::string_view stripReplyPrefix(std::string_view subject);

// LF after CR or soft CR is dropped unless that CR was itself an LF; any other LF becomes CR.
void convertLineFeeds(std::string& text);
// Soft CR before CR becomes CR; any other soft CR is dropped.
void removeSoftCr(std::string& text);
// The clean-ups a configuration switches on ("Remove LF", "Remove soft CR").
struct TextCleanUps {
    bool removeLf = false;
    bool removeSoftCr = false;
};
void cleanText(std::string& text, TextCleanUps cleanUps);

// Every line is empty or a kludge line (also true for an empty text).
[[nodiscard]] bool onlyKludges(std::string_view text);
