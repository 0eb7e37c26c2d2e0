/*
 * Parses typed node numbers and checks address masks. The parser starts from one of the user's own
 * addresses and overwrites the parts that were typed, working from left to right on a shrinking
 * view. The mask checker converts nothing: it counts parts and hands the depth reached back
 * through level, so a list of masks must be checked in order with the same variable.
 */
#include "setup/ui/node_number.h"

#include <charconv>

#include "common/address/aka_lookup.h"
#include "common/text/ascii_case.h"

namespace {

// Accepts only a whole number from 0 to 65535 and leaves value alone otherwise. The five-character
// limit keeps the conversion within range, and the end check refuses "12a".
bool readPart(std::string_view text, uint16_t& value) {
    if (text.empty() || text.size() > 5) return false;
    unsigned number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number > 65535) return false;
    value = static_cast<uint16_t>(number);
    return true;
}

}  // namespace

NodeNumberResult parseNodeNumber(std::string_view text, std::span<const AkaEntry> akas, int aka) {
    NodeNumberResult result;
    if (text.empty()) return result;
    FtnAddress base = akaAddress(akas, aka, AkaFallBack::none);
    if (base.zone == 0) base = akaAddress(akas, 0, AkaFallBack::none);
    std::string_view rest = text;
    size_t colon = rest.find(':');
    // A full zone:net/node needs no defaults: it is how the first (main) address gets entered.
    if (base.zone == 0 && colon == std::string_view::npos) {
        result.message = kNoMainAka;
        return result;
    }
    FtnAddress address = base;
    // The own point must not leak into the result: with base 1:2/3.4, "5" gives 1:2/5 and ".7"
    // gives 1:2/3.7.
    address.point = 0;
    size_t slash = rest.find('/');
    size_t dot = rest.find('.');
    bool ok = true;
    if (colon != std::string_view::npos) {
        // A zone needs a net as well, so "1:5" is refused. The separators are searched again
        // afterwards because removing the prefix shifts their positions.
        ok = slash != std::string_view::npos && slash > colon && readPart(rest.substr(0, colon), address.zone);
        rest.remove_prefix(colon + 1);
        slash = rest.find('/');
        dot = rest.find('.');
    }
    if (ok && slash != std::string_view::npos) {
        ok = (dot == std::string_view::npos || dot > slash) && readPart(rest.substr(0, slash), address.net);
        rest.remove_prefix(slash + 1);
        dot = rest.find('.');
    }
    if (ok) {
        std::string_view nodeText = rest.substr(0, dot);
        if (!nodeText.empty())
            ok = readPart(nodeText, address.node);
        else
            ok = colon == std::string_view::npos && slash == std::string_view::npos && dot == 0;  // ".point"
        if (ok && dot != std::string_view::npos) ok = readPart(rest.substr(dot + 1), address.point);
    }
    // Parts were written to a local copy, so a refused address leaves the result's address at its
    // default. A typed zone of 0 is refused too.
    if (!ok || address.zone == 0) {
        result.message = kInvalidNodeNumber;
        return result;
    }
    result.address = address;
    return result;
}

int checkNodeMask(std::string_view text, int& level, Wildcards wildcards, HashDigits hash) {
    if (text == "*") return 0;
    if (text.empty()) return -1;
    bool star = false;
    if (wildcards == Wildcards::allowed && text.back() == '*') {
        star = true;
        text.remove_suffix(1);
    }
    // The separator in front of a part tells which part it is; the first part's is implied.
    static constexpr std::string_view kSeparators = ":/.";
    int first = 0;
    if (!text.empty() && kSeparators.find(text.front()) != std::string_view::npos) {
        first = 1 + static_cast<int>(kSeparators.find(text.front()));  // "/5" starts at the node
        text.remove_prefix(1);
    } else {
        size_t sep = text.find_first_of(kSeparators);
        char c = sep == std::string_view::npos ? 0 : text[sep];
        first = c == ':' ? 0 : c == '/' ? 1 : c == '.' ? 2 : 2;  // a lone number is a node
    }
    int depth = first;
    // first is the number of parts left out, so "/5" needs a previous mask that reached at least
    // the net, level 2.
    if (first > 0 && level < first) return -1;  // nothing to take the left-out parts from
    size_t start = 0;
    for (;;) {
        size_t sep = text.find_first_of(kSeparators, start);
        std::string_view part =
            text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        // An empty part is allowed only at the end, where the removed star stood.
        if (part.empty() && !(star && sep == std::string_view::npos)) return -1;
        if (part.size() > 5) return -1;
        for (char c : part) {
            bool good = isDigitAscii(c) || (wildcards == Wildcards::allowed && c == '?') ||
                        (hash == HashDigits::allowed && c == '#');
            if (!good) return -1;
        }
        ++depth;
        if (sep == std::string_view::npos) break;
        // Each separator must match the number of parts before it: in "2:280.5" the dot stands for
        // 3 but only 2 parts precede it.
        int next = 1 + static_cast<int>(kSeparators.find(text[sep]));
        if (next != depth) return -1;  // separators out of order
        start = sep + 1;
    }
    if (depth > 4) return -1;
    level = depth;
    return 0;
}
