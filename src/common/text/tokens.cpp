/*
 * Cuts words out of the reader's own copy of a text, carrying the position from call to call.
 */
#include "common/text/tokens.h"

std::optional<std::string_view> startTokens(TokenReader& reader, std::string_view text) {
    reader.text.assign(text.substr(0, kTokenTextLimit));
    reader.position = 0;
    return nextToken(reader);
}

std::optional<std::string_view> nextToken(TokenReader& reader) {
    const std::string_view text = reader.text;
    size_t start = text.find_first_not_of(' ', reader.position);
    if (start == std::string_view::npos) {
        reader.position = text.size();
        return std::nullopt;
    }
    char end = ' ';
    // A pair of quotes with nothing between gives an empty word, not the end of the text.
    if (text[start] == '"') {
        end = '"';
        ++start;
    }
    size_t stop = text.find(end, start);
    if (stop == std::string_view::npos) stop = text.size();
    // Steps over the closing quote, which would otherwise open the next word.
    reader.position = stop < text.size() ? stop + 1 : stop;
    return text.substr(start, stop - start);
}
