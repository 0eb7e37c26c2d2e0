#pragma once
// The names an AreaMgr request is addressed to.
#include <string_view>

// After leading white space: "AREAFIX", "AREAMGR" or "ECHOMGR" (at most 8 characters in all), "AREALINK" (at most 9)
// or "TOLVO" (at most 6), in any case; so one character may follow the name.
[[nodiscard]] bool isAreaMgrName(std::string_view toName);
