/*
 * Turns SEEN-BY and PATH blocks into lists of net/node entries and back into lines. Parsing cuts
 * the block out of the text and stores entries in text order; insertNetNode adds single entries to
 * a sorted list, and formatSeenByPath writes the list out again. The short form, where a node
 * takes the net of the entry before it, is resolved on reading and restored on writing.
 */
#include "common/message/seen_by_path.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/address/ftn_address.h"
#include "common/message/control_lines.h"
#include "common/text/number_scan.h"
#include "common/text/text_compare.h"

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\x8d'; }

// A line of entries ends at a line end or a NUL.
size_t entriesEnd(std::string_view text, size_t from) {
    // A NUL ends the entries but is not a line end, so the caller does not step over it and the
    // block stops there.
    return static_cast<size_t>(std::find_if(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                            [](char c) { return isLineEnd(c) || c == '\0'; }) -
                               text.begin());
}

// One word of a line: "net/node", "node", or either with ".point".
struct Word {
    // Empty for a bare node, which then takes the net of an earlier word.
    std::optional<uint16_t> net;
    uint16_t node = 0;
    bool hasPoint = false;
};

// Digits only, at pos: the words of a line hold no blanks.
std::optional<uint16_t> number(std::string_view word, size_t& pos) { return scanDigitsU16(word, pos); }

// The whole word must be used up: "280/464.1" gives net 280, node 464 and a point, while "464x" is
// rejected.
std::optional<Word> readWord(std::string_view word) {
    size_t pos = 0;
    Word result;
    auto first = number(word, pos);
    if (!first) return std::nullopt;
    // The first number counts as the node until a slash shows that it was the net.
    result.node = *first;
    if (pos < word.size() && word[pos] == '/') {
        ++pos;
        auto node = number(word, pos);
        if (!node) return std::nullopt;
        result.net = *first;
        result.node = *node;
    }
    if (pos < word.size() && word[pos] == '.') {
        ++pos;
        if (!number(word, pos)) return std::nullopt;
        result.hasPoint = true;
    }
    if (pos != word.size()) return std::nullopt;
    return result;
}

void appendNumber(std::string& out, uint16_t value) {
    // A 16-bit value has at most 5 digits, so the conversion cannot run out of room.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

void appendNetNode(std::string& out, const NetNode& e) {
    appendNumber(out, e.net);
    out += '/';
    appendNumber(out, e.node);
}
}  // namespace

std::string_view netNodePrefix(NetNodeKind kind) { return kind == NetNodeKind::seenBy ? kSeenByLine : kPathLine; }

size_t netNodeMaximum(NetNodeKind kind) { return kind == NetNodeKind::seenBy ? kSeenByMaxEntries : kPathMaxEntries; }

bool NetNodeList::push(NetNode entry) {
    // Refusing here keeps the vector within the storage reserved at construction, so adding an
    // entry does not move it.
    if (full()) return false;
    items_.push_back(entry);
    return true;
}

bool NetNodeList::insertAt(size_t position, NetNode entry) {
    if (full()) return false;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(position, items_.size())), entry);
    return true;
}

NetNodeParse parseSeenByPath(std::string& text, NetNodeKind kind, NetNodeList& list) {
    ControlLines lines = findControlLines(text);
    return parseSeenByPath(text, kind, list, lines);
}

NetNodeParse parseSeenByPath(std::string& text, NetNodeKind kind, NetNodeList& list, ControlLines& lines) {
    // Done before the search for the block, so a text without one leaves an empty list and not the
    // entries of the message before.
    list.clear();
    NetNodeParse result;
    const std::string_view prefix = netNodePrefix(kind);
    // With the smaller of both bounds, the push below cannot fail and each entry beyond it is
    // counted as dropped.
    const size_t limit = std::min(netNodeMaximum(kind), list.capacity());
    std::string_view view = text;

    const size_t blockStart = kind == NetNodeKind::seenBy ? lines.seenBy : lines.path;
    if (blockStart == ControlLines::none) return result;
    size_t pos = blockStart;
    // Lives outside the line loop, so a net carries over from one line of the block to the next.
    std::optional<uint16_t> net;
    while (view.substr(pos).starts_with(prefix)) {
        size_t lineStart = pos + prefix.size();
        size_t lineEnd = entriesEnd(view, lineStart);
        std::string_view line = view.substr(lineStart, lineEnd - lineStart);
        while (!line.empty()) {
            size_t blank = line.find(' ');
            std::string_view word = line.substr(0, blank);
            // The word is taken off before it is judged; otherwise the continue statements below
            // would loop on it forever.
            line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
            if (word.empty()) continue;
            auto parsed = readWord(word);
            if (!parsed) continue;
            // The net is taken before the point test: "280/464.1 465" stores only 280/465.
            if (parsed->net) net = parsed->net;
            if (parsed->hasPoint || !net) continue;
            if (list.size() < limit)
                list.push({*net, parsed->node});
            else
                ++result.dropped;
        }
        // Also steps over empty lines, so lines with the same prefix still count as one block when
        // only line ends stand between them.
        pos = lineEnd;
        while (pos < view.size() && isLineEnd(view[pos])) ++pos;
    }
    // The view points into the text and must not be used after this erase.
    text.erase(blockStart, pos - blockStart);
    lines.noteRemoved(text, blockStart, pos);
    result.stored = list.size();
    return result;
}

// The binary search needs a list already sorted by compareNetNode; parsing does not sort it.
NetNodeInsert insertNetNode(NetNodeList& list, NetNode entry) {
    auto entries = list.entries();
    auto at = std::lower_bound(entries.begin(), entries.end(), entry,
                               [](const NetNode& a, const NetNode& b) { return compareNetNode(a, b) < 0; });
    // Tested before the room, so an entry already in a full list is reported as present, not full.
    if (at != entries.end() && *at == entry) return NetNodeInsert::present;
    // The iterator becomes an index first, because inserting shifts the entries behind it.
    if (!list.insertAt(static_cast<size_t>(at - entries.begin()), entry)) return NetNodeInsert::full;
    return NetNodeInsert::inserted;
}

std::string formatSeenByPath(NetNodeKind kind, std::span<const NetNode> list) {
    std::string out;
    if (list.empty()) return out;
    const std::string_view prefix = netNodePrefix(kind);
    // At most 12 characters per entry ("65535/65535 ") and a prefix and CR per about 6.
    out.reserve(list.size() * 12 + (list.size() / 5 + 1) * (prefix.size() + 1) + 1);

    size_t lineStart = 0;
    bool firstLine = true;
    out += prefix;
    appendNetNode(out, list[0]);
    for (size_t i = 1; i < list.size(); ++i) {
        // The length is tested before the entry is added. A first line of 67 characters can still
        // take " 65535/65535", 12 more, and so reaches at most 79; later lines reach 78.
        size_t lineLimit = firstLine ? 67 : 66;
        if (out.size() - lineStart > lineLimit) {
            out += '\r';
            lineStart = out.size();
            firstLine = false;
            out += prefix;
            // A new line starts with the full net/node even when the net is unchanged, so it can
            // be read by itself.
            appendNetNode(out, list[i]);
            continue;
        }
        out += ' ';
        // Entries 280/464, 280/465 and 281/1 become "280/464 465 281/1".
        if (list[i].net == list[i - 1].net)
            appendNumber(out, list[i].node);
        else
            appendNetNode(out, list[i]);
    }
    out += '\r';
    return out;
}
