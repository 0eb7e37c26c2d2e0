#pragma once
// The AREA line at the start of an echomail text.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text/area_tag_text.h"

struct AreaLine {
    enum class Kind { netmail, invalid, tag };
    Kind kind = Kind::netmail;
    std::string tag;        // Kind::tag: 1-50 printable bytes
    size_t lineLength = 0;  // bytes of the AREA line, CR included (when present)
};

// A text beginning with neither "AREA:" nor "\x01AREA:" is netmail. A leading 0x01 is removed from the text.
// The tag follows after any blanks and ends at a CR or a blank; it must be 1-50 bytes of 0x21-0x7E, because it
// ends up in tolvo.bde and in other programs' area files.
AreaLine readAreaLine(std::string& text);

// Replaces the first line of the text by "AREA:<tag>\r".
void replaceAreaLine(std::string& text, size_t lineLength, std::string_view tag);
