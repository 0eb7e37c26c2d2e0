#pragma once
// The older 8192-byte layout: own addresses and the netmail boards of the main address and
// AKA 1-10 lived in the first 8 KB.
#include <cstddef>
#include <vector>

#include "config/config_record.h"

inline constexpr std::size_t kOldLayoutMaxSize = 8192;

// Moves the old places into the current ones and zeroes the old places and aeOldCfgPath.
void upgradeOldLayout(ConfigRecord& cfg);

// The first 8192 bytes of a copy in the old layout: boards and the first 16 addresses copied
// back to their old places, and uplinks whose originAka is above 15 pointed at the main address.
std::vector<std::byte> oldLayoutCopy(const ConfigRecord& cfg);
