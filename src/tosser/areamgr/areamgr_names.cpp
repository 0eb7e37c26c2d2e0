/*
 * Tells from a message's addressee whether it is meant for the AreaMgr, by a prefix match with a
 * length limit.
 */
#include "tosser/areamgr/areamgr_names.h"

#include "common/text/text_compare.h"

namespace {

struct MgrName {
    std::string_view name;
    size_t maxLength;
};

constexpr MgrName kNames[] = {
    {"AREAFIX", 8}, {"AREAMGR", 8}, {"ECHOMGR", 8}, {"AREALINK", 9}, {"TOLVO", 6},
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool isAreaMgrName(std::string_view toName) {
    size_t at = 0;
    while (at < toName.size() && isBlank(toName[at])) ++at;
    const std::string_view rest = toName.substr(at);
    // The length covers trailing blanks too: "AreaFix" plus one character (8) passes, "AreaFix
    // Bot" (11) does not.
    for (const MgrName& n : kNames)
        if (rest.size() >= n.name.size() && rest.size() <= n.maxLength &&
            compareNoCaseN(rest, n.name, n.name.size()) == 0)
            return true;
    return false;
}
