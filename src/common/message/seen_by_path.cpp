#include "common/message/seen_by_path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "common/address/ftn_address.h"
#include "common/message/control_lines.h"
#include "common/text/text_compare.h"

namespace {
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\x8d'; }

// A line of entries ends at a line end or a NUL.
bool endsEntries(char c) { return isLineEnd(c) || c == '\0'; }

// One word of a line: "net/node", "node", or either with ".point".
struct Word {
    bool hasNet = false;
    uint16_t net = 0;
    uint16_t node = 0;
    bool hasPoint = false;
};

// The text read is a std::string, so a NUL follows its last character: it ends a line of entries (as a NUL
// within the text does), and every loop below stops at it without a bounds test.

// At least one digit, up to 65535, at p; p moves past them.
bool readNumber(const char*& p, uint16_t& value) {
    const char* const start = p;
    uint32_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + static_cast<uint32_t>(*p - '0');
        if (n > 0xFFFF) return false;
        ++p;
    }
    value = static_cast<uint16_t>(n);
    return p != start;
}

// The word at p, which ends at the next blank or at the end of the line; p is left at that end whatever the word
// holds, so that one pass over the line reads all its words.
bool readWord(const char*& p, Word& word) {
    uint16_t first = 0;
    uint16_t point = 0;
    bool ok = readNumber(p, first);
    word.node = first;
    if (ok && *p == '/') {
        ++p;
        ok = readNumber(p, word.node);
        word.net = first;
        word.hasNet = true;
    }
    if (ok && *p == '.') {
        ++p;
        ok = readNumber(p, point);
        word.hasPoint = true;
    }
    const auto wordGoesOn = [&] { return *p != ' ' && !endsEntries(*p); };
    if (ok && wordGoesOn()) ok = false;
    while (wordGoesOn()) ++p;
    return ok;
}

// Digits written straight into the line being built: a formatted list has one number per entry.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* putNumber(char* out, uint16_t value) {
    const size_t count = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    char* digit = out + count;
    unsigned rest = value;
    while (rest >= 100) {
        const unsigned pair = rest % 100;
        rest /= 100;
        digit -= 2;
        digit[0] = kDigitPairs[2 * pair];
        digit[1] = kDigitPairs[2 * pair + 1];
    }
    if (rest >= 10) {
        digit -= 2;
        digit[0] = kDigitPairs[2 * rest];
        digit[1] = kDigitPairs[2 * rest + 1];
    } else {
        *--digit = static_cast<char>('0' + rest);
    }
    return out + count;
}

char* putNetNode(char* out, const NetNode& e) {
    out = putNumber(out, e.net);
    *out++ = '/';
    return putNumber(out, e.node);
}
}  // namespace

std::string_view netNodePrefix(NetNodeKind kind) { return kind == NetNodeKind::seenBy ? kSeenByLine : kPathLine; }

size_t netNodeMaximum(NetNodeKind kind) { return kind == NetNodeKind::seenBy ? kSeenByMaxEntries : kPathMaxEntries; }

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
    list.clear();
    NetNodeParse result;
    const std::string_view prefix = netNodePrefix(kind);
    const size_t limit = std::min(netNodeMaximum(kind), list.capacity());
    std::string_view view = text;

    const size_t blockStart = kind == NetNodeKind::seenBy ? lines.seenBy : lines.path;
    if (blockStart == ControlLines::none) return result;
    size_t pos = blockStart;
    std::optional<uint16_t> net;
    while (view.substr(pos).starts_with(prefix)) {
        const char* word = text.c_str() + pos + prefix.size();  // NUL-terminated
        while (!endsEntries(*word)) {
            if (*word == ' ') {
                ++word;
                continue;
            }
            Word parsed;
            if (!readWord(word, parsed)) continue;
            if (parsed.hasNet) net = parsed.net;
            if (parsed.hasPoint || !net) continue;
            if (list.size() < limit)
                list.push({*net, parsed.node});
            else
                ++result.dropped;
        }
        pos = static_cast<size_t>(word - text.c_str());
        while (pos < view.size() && isLineEnd(view[pos])) ++pos;
    }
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

    // A line is built here and appended whole. It is cut once it is longer than 67 characters, so it never holds
    // more than 67 + 12 of them.
    char line[96];
    std::memcpy(line, prefix.data(), prefix.size());
    char* end = putNetNode(line + prefix.size(), list[0]);
    bool firstLine = true;
    for (size_t i = 1; i < list.size(); ++i) {
        const size_t lineLimit = firstLine ? 67 : 66;
        if (static_cast<size_t>(end - line) > lineLimit) {
            *end++ = '\r';
            out.append(line, static_cast<size_t>(end - line));
            firstLine = false;
            end = putNetNode(line + prefix.size(), list[i]);
            continue;
        }
        *end++ = ' ';
        end = list[i].net == list[i - 1].net ? putNumber(end, list[i].node) : putNetNode(end, list[i]);
    }
    *end++ = '\r';
    out.append(line, static_cast<size_t>(end - line));
    return out;
}
