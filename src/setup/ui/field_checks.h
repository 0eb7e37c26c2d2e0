#pragma once
// The pure parts of the checks made when a field is left with Enter.
#include <string>
#include <string_view>

// A non-empty address needs exactly one at-sign, neither first nor last.
[[nodiscard]] bool validEmailAddress(std::string_view text);
// The file part (after the last '/') has a dot that is not its first character.
[[nodiscard]] bool hasExtension(std::string_view path);
// Where a stored path is looked up: relative ones under the system directory.
std::string resolvedPath(std::string_view path, std::string_view systemDirectory);
