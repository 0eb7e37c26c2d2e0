#include "common/message/control_lines.h"

#include <algorithm>

#include "common/text/text_compare.h"

namespace {

bool startsAt(std::string_view text, size_t at, std::string_view pattern) {
    return at <= text.size() && text.substr(at).starts_with(pattern);
}

// The first line at or behind lowest that starts with pattern, after text[from, to) was removed: lines before from
// are as they were, from is the one new line start, and behind it are the old ones, moved.
size_t afterRemoval(size_t old, std::string_view newText, std::string_view pattern, size_t lowest, size_t from,
                    size_t to) {
    if (old != ControlLines::none && old < from) return old;
    if (from < lowest) {
        if (old == ControlLines::none || old >= to) return old == ControlLines::none ? old : old - (to - from);
        return findLineFrom(newText, pattern, lowest);
    }
    if (startsAt(newText, from, pattern)) return from;
    if (old == ControlLines::none) return old;
    if (old >= to) return old - (to - from);
    return findLineFrom(newText, pattern, from);
}

}  // namespace

size_t findLineFrom(std::string_view text, std::string_view pattern, size_t from) {
    if (from > text.size()) return std::string_view::npos;
    const size_t found = findLine(text.substr(from), pattern);
    return found == std::string_view::npos ? found : from + found;
}

ControlLines findControlLines(std::string_view text) {
    ControlLines lines;
    const auto note = [](size_t& kept, size_t at) {
        if (kept == ControlLines::none) kept = at;
    };
    size_t nextLf = text.find('\n');
    for (size_t at = 0; at < text.size();) {
        // Most lines are text: one look at the first character passes them by.
        const std::string_view line = text.substr(at);
        switch (line.front()) {
            case '\x01':
                if (line.starts_with(kMsgIdLine)) note(lines.msgId, at);
                if (line.starts_with(kPathLine)) {
                    note(lines.firstPath, at);
                    note(lines.path, at);
                }
                break;
            case ' ':
                if (lines.origin == ControlLines::none && line.starts_with(kOriginLine)) {
                    lines.origin = at;
                    lines.seenBy = lines.path = ControlLines::none;
                }
                break;
            case 'S':
                if (line.starts_with(kSeenByLine)) {
                    note(lines.firstSeenBy, at);
                    note(lines.seenBy, at);
                }
                break;
            default: break;
        }
        // Lines end in CR almost always: find scans for it at memchr's speed, and the next LF is kept, not
        // searched for again on each line.
        if (nextLf != std::string_view::npos && nextLf < at) nextLf = text.find('\n', at);
        const size_t end = std::min(text.find('\r', at), nextLf);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return lines;
}

void ControlLines::noteRemoved(std::string_view newText, size_t from, size_t to) {
    msgId = afterRemoval(msgId, newText, kMsgIdLine, 0, from, to);
    origin = afterRemoval(origin, newText, kOriginLine, 0, from, to);
    const size_t behindOrigin = origin == none ? 0 : origin;
    seenBy = afterRemoval(seenBy, newText, kSeenByLine, behindOrigin, from, to);
    path = afterRemoval(path, newText, kPathLine, behindOrigin, from, to);
    firstSeenBy = afterRemoval(firstSeenBy, newText, kSeenByLine, 0, from, to);
    firstPath = afterRemoval(firstPath, newText, kPathLine, 0, from, to);
}
