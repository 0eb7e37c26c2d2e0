#pragma once
// The member list of a zip bundle, read without the archiver.
#include <optional>
#include <string>

// The central directory of a finished zip archive: the file ends with the directory and its end record (zip -q
// writes no comment). None for anything else, an unfinished copy included.
[[nodiscard]] std::optional<std::string> finishedZipDirectory(const std::string& path);
