#include "common/message/control_lines.h"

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
    for (size_t at = 0;;) {
        const std::string_view line = text.substr(at);
        if (line.starts_with(kMsgIdLine)) {
            if (lines.msgId == ControlLines::none) lines.msgId = at;
        } else if (line.starts_with(kOriginLine)) {
            if (lines.origin == ControlLines::none) {
                lines.origin = at;
                lines.seenBy = lines.path = ControlLines::none;
            }
        } else if (line.starts_with(kSeenByLine)) {
            if (lines.firstSeenBy == ControlLines::none) lines.firstSeenBy = at;
            if (lines.seenBy == ControlLines::none) lines.seenBy = at;
        } else if (line.starts_with(kPathLine)) {
            if (lines.firstPath == ControlLines::none) lines.firstPath = at;
            if (lines.path == ControlLines::none) lines.path = at;
        }
        const size_t end = findLineEnd(text, at);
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
