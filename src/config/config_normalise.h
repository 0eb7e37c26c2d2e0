#pragma once
// Load-time fix-ups of out-of-range or obsolete values, applied before anything reads the record.
#include "config/config_record.h"

enum class ConfigProgram { tosser, tools, setup };

inline constexpr uint16_t kMinMaxExports = 64;
inline constexpr uint16_t kMinMaxMsgSizeKb = 45;
inline constexpr uint16_t kHighestHudsonBoard = 200;

// Each program applies its own subset of the fix-ups; none of them counts as a change to save.
void normaliseConfig(ConfigRecord& cfg, ConfigProgram program);
