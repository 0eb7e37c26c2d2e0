#pragma once
// The version bytes (0 and 1) of tolvo.cfg, as each program judges them.
#include <cstddef>
#include <span>

#include "config/config_record.h"

enum class ConfigVersionStatus {
    accepted,
    refused,             // not a layout this program reads
    refusedOlderLayout,  // 0/36: an older layout the setup program can update
};

// The tosser reads only 0/94. Fewer than two bytes are refused.
[[nodiscard]] ConfigVersionStatus tosserConfigVersion(std::span<const std::byte> bytes);

// The setup program reads 0/92, 0/93 and 0/94 (the tools check nothing).
[[nodiscard]] ConfigVersionStatus setupConfigVersion(std::span<const std::byte> bytes);

// The setup program's acceptance step on a loaded record: refused records are left alone;
// an accepted one gets minor version 94. Returns whether the record changed.
[[nodiscard]] bool stampCurrentVersion(ConfigRecord& cfg);
