#pragma once
// Where the control lines of a message text begin, found in one pass, so that the toss's steps (the duplicate key,
// SEEN-BY and PATH, their removal) need not each search the text from its start.
#include <cstddef>
#include <string_view>

inline constexpr std::string_view kMsgIdLine = "\x01MSGID: ";
inline constexpr std::string_view kOriginLine = " * Origin: ";
inline constexpr std::string_view kSeenByLine = "SEEN-BY: ";
inline constexpr std::string_view kPathLine = "\x01PATH: ";

// Each position is that of a line start (the text's start or behind CR or LF), npos when there is none: what
// findLine gives for the pattern.
struct ControlLines {
    static constexpr size_t none = std::string_view::npos;

    size_t msgId = none;        // the first MSGID line
    size_t origin = none;       // the first origin line
    size_t seenBy = none;       // the first SEEN-BY line at or behind the origin (anywhere when there is none)
    size_t path = none;         // the first PATH line, the same way
    size_t firstSeenBy = none;  // the first SEEN-BY line anywhere
    size_t firstPath = none;    // the first PATH line anywhere

    // Follows the removal of text[from, to) from the text, now newText: the positions are those a new search
    // would find. from must be a line start of both texts, and no origin line may begin inside the removed part.
    void noteRemoved(std::string_view newText, size_t from, size_t to);

    friend bool operator==(const ControlLines&, const ControlLines&) = default;
};

ControlLines findControlLines(std::string_view text);

// findLine of pattern in text from a line start on: the position in text, npos when none.
size_t findLineFrom(std::string_view text, std::string_view pattern, size_t from);
