#pragma once
#include <string_view>

// Case-insensitive: '*' matches any run (also none), '?' exactly one character, anything
// else itself. The whole name must be consumed. Linear backtracking, so hostile masks or
// names cannot make it blow up.
[[nodiscard]] bool matchWildcard(std::string_view pattern, std::string_view name);
// As matchWildcard, but the mask "*.*" also takes names without a dot.
[[nodiscard]] bool matchFileMask(std::string_view pattern, std::string_view name);
