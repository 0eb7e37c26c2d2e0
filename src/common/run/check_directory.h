#pragma once
#include <string>
#include <string_view>

// True when the directory can be opened; otherwise logs which configured directory is missing or why it cannot be
// opened.
[[nodiscard]] bool checkDirectory(const std::string& path, std::string_view label);
