/*
 * Turns an area tag into a path and, given a list of used paths, counts it up until none matches.
 * The tag is cut before it is filtered, so dropped characters still use up room.
 */
#include "common/text/base_name.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "common/text/text_compare.h"

namespace {
bool keptInName(char c) {
    if (isDigitAscii(c) || isLowerAscii(c) || isUpperAscii(c)) return true;
    return std::string_view("!#+-.@^_~").find(c) != std::string_view::npos;
}

// Asks for n = 0, 1, ... until the callback returns nothing, so its list must end.
bool isTaken(const std::string& path, const TakenBasePath& taken) {
    for (size_t n = 0;; ++n) {
        std::optional<std::string_view> used = taken(n);
        if (!used) return false;
        if (compareNoCase(path, *used) == 0) return true;
    }
}

// Appends 0, or adds one to the trailing decimal number (written without leading zeros).
// Works on the digits themselves, so no length of number can overflow.
void nextCandidate(std::string& path) {
    size_t digits = 0;
    while (digits < path.size() && isDigitAscii(path[path.size() - 1 - digits])) ++digits;
    if (digits == 0) {
        path += '0';
        return;
    }
    std::string number = path.substr(path.size() - digits);
    path.resize(path.size() - digits);
    size_t firstNonZero = number.find_first_not_of('0');
    // Leading zeros go, so "area007" is followed by "area8".
    number = firstNonZero == std::string::npos ? "0" : number.substr(firstNonZero);
    // Trailing nines turn to 0 and carry: "199" becomes "200", while "99" has no digit left to
    // raise and gets a 1 in front, "100".
    size_t i = number.size();
    while (i > 0 && number[i - 1] == '9') number[--i] = '0';
    if (i == 0)
        number.insert(number.begin(), '1');
    else
        ++number[i - 1];
    path += number;
}
}  // namespace

std::string baseNameFromTag(std::string_view prefix, std::string_view tag, const TakenBasePath& taken) {
    // The comparison keeps the unsigned subtraction from wrapping; a prefix of 60 or more leaves
    // no room for the tag.
    size_t room = prefix.size() < kBaseNameMaxLength ? kBaseNameMaxLength - prefix.size() : 0;
    std::string part;
    for (char c : tag.substr(0, room))
        if (keptInName(c)) part += c;
    if (std::none_of(part.begin(), part.end(), isLowerAscii))
        std::transform(part.begin(), part.end(), part.begin(), toLowerAscii);
    std::string path = std::string(prefix) + part;
    if (taken)
        while (isTaken(path, taken)) nextCandidate(path);
    return path;
}
