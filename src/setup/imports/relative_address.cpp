/*
 * Reads the words of an address list, where a word may leave out what it shares with the address
 * before it. relativeAddress fills a copy of previous, taking each number through leadingNumber,
 * and stores it back only when the whole word was valid.
 */
#include "setup/imports/relative_address.h"

// The decimal number at the start of text and its length; none without a digit.
std::optional<LeadingNumber> leadingNumber(std::string_view text) {
    // At most six digits are taken, so value stays below 1000000 and can't overflow; "70000" then
    // fails the range test.
    size_t n = 0;
    unsigned value = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9' && n < 6) value = value * 10 + unsigned(text[n++] - '0');
    if (n == 0 || value > 0xFFFF) return std::nullopt;
    return LeadingNumber{value, n};
}

std::optional<FtnAddress> relativeAddress(std::string_view word, FtnAddress& previous) {
    FtnAddress a = previous;
    if (const size_t colon = word.find(':'); colon != std::string_view::npos) {
        const auto zone = leadingNumber(word);
        // The number must reach right up to the colon, so "2x:280/1" is refused.
        if (!zone || zone->length != colon) return std::nullopt;
        a.zone = static_cast<uint16_t>(zone->value);
        word.remove_prefix(colon + 1);
        if (word.find('/') == std::string_view::npos) return std::nullopt;
    }
    if (word.starts_with(".")) {
        const auto point = leadingNumber(word.substr(1));
        if (!point || point->length + 1 != word.size()) return std::nullopt;
        a.point = static_cast<uint16_t>(point->value);
    } else {
        // The first number is the net if a slash follows, else the node: "280/1" sets both, "2"
        // only the node.
        auto first = leadingNumber(word);
        if (!first) return std::nullopt;
        std::string_view rest = word.substr(first->length);
        if (rest.starts_with("/")) {
            const auto node = leadingNumber(rest.substr(1));
            if (!node) return std::nullopt;
            a.net = static_cast<uint16_t>(first->value);
            first = node;
            rest = rest.substr(1 + node->length);
        }
        a.node = static_cast<uint16_t>(first->value);
        // Without this, "3" after 2:280/2.5 would give 2:280/3.5.
        a.point = 0;
        if (rest.starts_with(".")) {
            const auto point = leadingNumber(rest.substr(1));
            if (!point) return std::nullopt;
            a.point = static_cast<uint16_t>(point->value);
            rest = rest.substr(1 + point->length);
        }
        if (!rest.empty()) return std::nullopt;
    }
    previous = a;
    return a;
}
