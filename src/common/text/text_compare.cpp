#include "common/text/text_compare.h"

#include <algorithm>
#include <cstring>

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

// memchr for each end character: a line end is the first '\r' or '\n', and lines end in '\r' almost always.
size_t findLineEnd(std::string_view text, size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    const char* start = text.data() + from;
    const size_t length = text.size() - from;
    const void* cr = std::memchr(start, '\r', length);
    const size_t limit = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : length;
    if (const void* lf = std::memchr(start, '\n', limit))
        return from + static_cast<size_t>(static_cast<const char*>(lf) - start);
    return cr ? from + limit : std::string_view::npos;
}

// The pattern where it starts a line: found with memmem (a search of its first character alone stops at every blank
// for " * Origin:"), then checked for a line end before it.
size_t findLine(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    size_t from = 0;
    while (from < text.size()) {
        const void* found = ::memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
        if (!found) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') return at;
        from = at + 1;
    }
    return std::string_view::npos;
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
