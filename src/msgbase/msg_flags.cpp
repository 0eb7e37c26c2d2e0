/*
 * Collects the known words of the FLAGS kludge lines in a message text into one bit mask; several
 * such lines add up.
 */
#include "msgbase/msg_flags.h"


namespace {

constexpr std::string_view kFlagsKludge = "\x01" "FLAGS ";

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
    size_t pos = 0;
    while ((pos = text.find(kFlagsKludge, pos)) != std::string_view::npos) {
        // The same characters in the middle of a line are not a kludge and are passed over.
        const bool lineStart = pos == 0 || text[pos - 1] == '\r' || text[pos - 1] == '\n';
        pos += kFlagsKludge.size();
        if (!lineStart) continue;
        const size_t end = text.find('\r', pos);
        // A line without a closing CR is ignored.
        if (end == std::string_view::npos) break;
        std::string_view words = text.substr(pos, end - pos);
        while (!words.empty()) {
            size_t blank = words.find(' ');
            // Unknown words, and the empty ones between doubled blanks, add no bits.
            bits |= wordBit(words.substr(0, blank));
            if (blank == std::string_view::npos) break;
            words.remove_prefix(blank + 1);
        }
        pos = end;
    }
    return bits;
}
