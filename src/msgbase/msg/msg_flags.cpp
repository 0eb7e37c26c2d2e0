/*
 * Collects the flag words of all matching kludge lines into one bit mask by searching the text
 * line by line and splitting each line at its blanks.
 */
#include "msgbase/msg/msg_flags.h"

#include "common/text/text_compare.h"

namespace {

// The literal is split because F is a hex digit and would otherwise become part of the \x01
// escape.
constexpr std::string_view kFlagsKludge =
    "\x01"
    "FLAGS ";

uint16_t wordBit(std::string_view word) {
    if (word == "DIR") return kFlagsDir;
    if (word == "IMM") return kFlagsImm;
    if (word == "FRQ") return kFlagsFrq;
    if (word == "LOK") return kFlagsLok;
    return 0;
}

}  // namespace

uint16_t flagsKludgeBits(std::string_view text) {
    uint16_t bits = 0;
    size_t from = 0;
    for (size_t at; (at = findLine(text.substr(from), kFlagsKludge)) != std::string_view::npos;) {
        const size_t pos = from + at + kFlagsKludge.size();
        const size_t end = text.find('\r', pos);
        if (end == std::string_view::npos) break;
        std::string_view words = text.substr(pos, end - pos);
        while (!words.empty()) {
            size_t blank = words.find(' ');
            // Without a further blank this takes the rest of the line. Unknown words, and the
            // empty ones between double blanks, add no bits.
            bits |= wordBit(words.substr(0, blank));
            if (blank == std::string_view::npos) break;
            words.remove_prefix(blank + 1);
        }
        // The next search starts at the CR itself, so a kludge right behind it is still recognised
        // as the start of a line.
        from = end;
    }
    return bits;
}
