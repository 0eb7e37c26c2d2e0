#include "common/text/text_compare.h"

#include <algorithm>

#include "common/text/ascii_case.h"

namespace {
int foldedAt(std::string_view s, size_t i) { return i < s.size() ? static_cast<unsigned char>(toUpperAscii(s[i])) : 0; }

bool equalNoCaseAt(std::string_view text, size_t at, std::string_view pattern) {
    if (text.size() - at < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (toUpperAscii(text[at + i]) != toUpperAscii(pattern[i])) return false;
    return true;
}

// Jumps from line start to line start, so a search costs one pass over the text.
template <class EqualAt>
size_t findLineWith(std::string_view text, std::string_view pattern, EqualAt equalAt) {
    size_t at = 0;
    while (true) {
        if (equalAt(text, at, pattern)) return at;
        const size_t end = findLineEnd(text, at);
        if (end == std::string_view::npos) return std::string_view::npos;
        at = end + 1;
    }
}
}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    return compareNoCaseN(a, b, std::max(a.size(), b.size()) + 1);
}

int compareNoCaseN(std::string_view a, std::string_view b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = foldedAt(a, i);
        int cb = foldedAt(b, i);
        if (ca != cb) return ca - cb;
        if (ca == 0) break;
    }
    return 0;
}

size_t findNoCase(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    for (size_t at = 0; at + pattern.size() <= text.size(); ++at)
        if (equalNoCaseAt(text, at, pattern)) return at;
    return std::string_view::npos;
}

// A plain loop: find_first_of with a set of characters calls memchr once per character.
size_t findLineEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') return i;
    return std::string_view::npos;
}

size_t findLine(std::string_view text, std::string_view pattern) {
    return findLineWith(text, pattern,
                        [](std::string_view t, size_t at, std::string_view p) { return t.substr(at).starts_with(p); });
}

size_t findLineNoCase(std::string_view text, std::string_view pattern) {
    return findLineWith(text, pattern, equalNoCaseAt);
}

size_t insertText(std::string& buffer, size_t position, std::string_view text) {
    position = std::min(position, buffer.size());
    buffer.insert(position, text);
    return position + text.size();
}

size_t lastBefore(std::string_view text, char stop, char wanted) {
    std::string_view head = text.substr(0, text.find(stop));
    return head.rfind(wanted);
}
