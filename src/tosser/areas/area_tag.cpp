/*
 * Reads the area tag from the start of a message text and writes a new first line in its place.
 */
#include "tosser/areas/area_tag.h"

AreaLine readAreaLine(std::string& text) {
    AreaLine line;
    const std::string_view kArea = "AREA:";
    if (text.starts_with("\x01"
                         "AREA:"))
        text.erase(0, 1);
    else if (!text.starts_with(kArea))
        return line;
    const size_t cr = text.find('\r');
    const size_t end = cr == std::string::npos ? text.size() : cr;
    // "AREA: TEST\r" gives length 11 and tag TEST; the length no longer includes a removed 0x01.
    line.lineLength = cr == std::string::npos ? text.size() : cr + 1;
    size_t at = kArea.size();
    while (at < end && text[at] == ' ') ++at;
    size_t stop = at;
    while (stop < end && text[stop] != ' ') ++stop;
    const std::string_view tag(text.data() + at, stop - at);
    line.kind = AreaLine::Kind::invalid;
    if (!isValidAreaTag(tag)) return line;
    line.kind = AreaLine::Kind::tag;
    line.tag = tag;
    return line;
}

// lineLength must come from readAreaLine on this same text; a wrong one cuts into the message
// body.
void replaceAreaLine(std::string& text, size_t lineLength, std::string_view tag) {
    std::string line = "AREA:";
    line += tag;
    line += '\r';
    text.replace(0, lineLength, line);
}
