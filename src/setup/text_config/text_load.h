#pragma once
// A TOML document back into the configuration, with every error as "FILE:LINE: message".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/text_config/config_set.h"

// Larger texts are refused before they are parsed.
inline constexpr std::size_t kLargestConfigText = 16u << 20;
// "FILE:1: the file is ... bytes" when size is above the limit, else empty.
std::string textSizeError(const std::string& fileName, uint64_t size);

struct [[nodiscard]] TextLoadResult {
    std::optional<ConfigSet> set;  // none when there were errors
    std::vector<std::string> errors;
};

// stored: the configuration there is now, for the passwords a text without them keeps (may be null).
TextLoadResult loadConfigText(std::string_view text, const std::string& fileName, const ConfigSet* stored,
                              uint32_t nowUnix);
