/*
 * Finds the last origin line, trims its trailing blanks and parses the address between the final
 * pair of parentheses.
 */
#include "common/message/origin_line.h"

#include "common/message/control_lines.h"
#include "common/text/text_compare.h"

std::optional<FtnAddress> originLineAddress(std::string_view text) {
    size_t start = std::string_view::npos;
    for (size_t at = findLine(text, kOriginLine); at != std::string_view::npos;) {
        start = at;
        const size_t next = findLine(text.substr(at + kOriginLine.size()), kOriginLine);
        // The search ran on a substring, so its result is moved back to a position in the whole
        // text.
        at = next == std::string_view::npos ? next : at + kOriginLine.size() + next;
    }
    if (start == std::string_view::npos) return std::nullopt;
    size_t end = findLineEnd(text, start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty() || line.back() != ')') return std::nullopt;
    const size_t open = line.rfind('(');
    if (open == std::string_view::npos) return std::nullopt;
    // Both parentheses are left out: "x (1:2/3)" has 9 characters and open is 2, which leaves 5,
    // "1:2/3".
    const std::string_view inside = line.substr(open + 1, line.size() - open - 2);
    const auto parsed = parseAddressPrefix(inside, PointRule::optional);
    // An address without a zone counts as none.
    if (!parsed || parsed->address.zone == 0) return std::nullopt;
    return parsed->address;
}
