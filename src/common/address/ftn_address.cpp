/*
 * Text is scanned left to right with one shared position, each part having to succeed before the
 * next is tried, and addresses are written back or ordered field by field. parseAddress is the
 * prefix parser without the length, so trailing text does not make it fail. The comparisons build
 * on each other, from net and node through point to zone, which gives the order that operator<
 * uses.
 */
#include "common/address/ftn_address.h"

#include "common/text/number_scan.h"

namespace {
int compareU16(uint16_t a, uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The position moves only on a match, so a failed test leaves the character for the next reader.
bool expectChar(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
}  // namespace

std::optional<ParsedAddress> parseAddressPrefix(std::string_view text, PointRule rule) {
    size_t pos = 0;
    ParsedAddress result;
    auto zone = scanU16(text, pos);
    if (!zone || !expectChar(text, pos, ':')) return std::nullopt;
    auto net = scanU16(text, pos);
    if (!net || !expectChar(text, pos, '/')) return std::nullopt;
    auto node = scanU16(text, pos);
    if (!node) return std::nullopt;
    result.address = {*zone, *net, *node, 0};
    // Remembered before the dot is tried, so a dot without a number is not consumed: "2:280/1.x"
    // with an optional point gives length 7 and leaves ".x".
    size_t afterNode = pos;
    std::optional<uint16_t> point;
    if (expectChar(text, pos, '.')) point = scanU16(text, pos);
    if (point) {
        result.address.point = *point;
        result.length = pos;
        return result;
    }
    if (rule == PointRule::required) return std::nullopt;
    result.length = afterNode;
    return result;
}

std::optional<FtnAddress> parseAddress(std::string_view text, PointRule rule) {
    auto parsed = parseAddressPrefix(text, rule);
    if (!parsed) return std::nullopt;
    return parsed->address;
}

// The short form does not always read back: "2:280/1" needs PointRule::optional, and an address
// without a zone is refused by the parser for want of its colon.
std::string formatAddress(const FtnAddress& a) {
    std::string text;
    if (a.zone != 0) text = std::to_string(a.zone) + ':';
    text += std::to_string(a.net) + '/' + std::to_string(a.node);
    if (a.point != 0) text += '.' + std::to_string(a.point);
    return text;
}

std::string formatAddressFull(const FtnAddress& a) {
    std::string text;
    if (a.zone != 0) text = std::to_string(a.zone) + ':';
    text += std::to_string(a.net) + '/' + std::to_string(a.node) + '.' + std::to_string(a.point);
    return text;
}

int compareAddress(const FtnAddress& a, const FtnAddress& b) {
    if (int c = compareU16(a.zone, b.zone)) return c;
    return compareAddressNoZone(a, b);
}

int compareAddressNoZone(const FtnAddress& a, const FtnAddress& b) {
    if (int c = compareNetNode(a, b)) return c;
    return compareU16(a.point, b.point);
}
