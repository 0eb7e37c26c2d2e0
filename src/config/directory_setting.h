#pragma once
// Directory fields: stored values from other systems may use '\' as separator and terminator;
// we read both and only ever store '/'.
#include <string>
#include <string_view>

// The stored value as a usable directory: every '\' turned into '/', a final '/' added;
// empty stays empty ("not set").
std::string directorySetting(std::string_view stored);

// Stores path in the same form. Refuses (field unchanged) when the result does not fit.
[[nodiscard]] bool setDirectorySetting(char (&field)[48], std::string_view path);
