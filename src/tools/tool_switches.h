#pragma once
#include <cstdint>

#include "common/run/switch_parser.h"

// The tools' trailing switches (SwitchRules::tools).
inline uint32_t parseToolSwitches(int& argc, char** argv, uint32_t allowed) {
    return parseSwitches(argc, argv, allowed, SwitchRules::tools);
}
