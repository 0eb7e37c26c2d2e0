#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Returns the n-th message-base path already in use (n = 0, 1, ...), or nothing after the last.
using TakenBasePath = std::function<std::optional<std::string_view>(size_t n)>;

// Longest message-base path a new base name is built to (prefix and tag part).
inline constexpr size_t kBaseNameMaxLength = 60;

// Path of a new JAM base for an area: prefix (a directory) plus the tag, cut to 60
// characters, keeping only characters that are safe in file names, in lower case unless
// the tag already has lower-case letters. A path equal (ignoring case) to one returned by
// taken is changed by appending 0 or counting up its trailing number.
std::string baseNameFromTag(std::string_view prefix, std::string_view tag, const TakenBasePath& taken = {});
