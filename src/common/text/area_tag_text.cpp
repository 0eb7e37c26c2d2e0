/*
 * Checks the length first, then each byte, refusing blanks, control characters and 8-bit
 * characters.
 */
#include "common/text/area_tag_text.h"

bool isValidAreaTag(std::string_view tag) {
    if (tag.empty() || tag.size() > kMaxAreaTagLength) return false;
    for (char c : tag) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E) return false;
    }
    return true;
}
