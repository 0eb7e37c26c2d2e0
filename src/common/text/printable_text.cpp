/*
 * Replaces each control byte, below 0x20 or 0x7F, with '?', keeping the length.
 */
#include "common/text/printable_text.h"

std::string printableText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return out;
}
