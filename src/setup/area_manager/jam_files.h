#pragma once
// The files of one area's JAM base, for deleting them with the area: exactly the base's four
// files and its last-read file, found by name (never by a pattern that could match another base).
#include <string>
#include <string_view>
#include <vector>

// The base's path as stored, relative names taken from the system directory.
std::string jamBasePath(std::string_view stored, const std::string& systemDir);
// Those of .jdx, .jhr, .jdt and .jlr that exist.
std::vector<std::string> existingJamFiles(const std::string& basePath);
// Deletes them; the names that could not be deleted.
std::vector<std::string> deleteJamFiles(const std::string& basePath);
// Removes the base's directory and its parents while they are empty, up to (not including) stopAt;
// the number of directories removed.
int removeEmptyDirectories(const std::string& basePath, const std::string& stopAt);
