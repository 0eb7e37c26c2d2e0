#include "common/text/wildcard.h"

#include "common/text/ascii_case.h"

bool matchWildcard(std::string_view pattern, std::string_view name) {
    // Only the most recent '*' needs to be retried: any earlier one can absorb no more
    // than the latest could, so the result equals the full recursive search.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || toLowerAscii(pattern[p]) == toLowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matchFileMask(std::string_view pattern, std::string_view name) {
    return pattern == "*.*" || matchWildcard(pattern, name);
}
