#pragma once
// Path text helpers. The native separator is '/'; stored settings carried over from
// Windows configurations may use '\', so every parser accepts both.
#include <string>
#include <string_view>

[[nodiscard]] inline bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// A stored directory setting made ready for use: '\' becomes '/', and a non-empty value
// gets a terminating '/'. Empty stays empty (the current directory).
std::string storedToNativeDir(std::string_view stored);

// The form the setup program stores: '\' becomes '/', and '/' is appended when the
// text has at least two characters and does not end in one (so "/" stays "/").
std::string nativeToStoredDir(std::string_view path);

// The directory without its terminator (for the lock directory test); the root keeps its '/'.
std::string withoutTerminator(std::string_view dir);

// preferred when non-empty, else directory; a '/' is added unless it already ends in
// '/' or '\'; then name. Both empty gives name alone (relative to the current directory).
std::string joinPath(std::string_view directory, std::string_view preferred, std::string_view name);
inline std::string joinPath(std::string_view directory, std::string_view name) { return joinPath(directory, {}, name); }

// Everything after the last '/' or '\' (the whole text when there is none).
std::string_view fileNamePart(std::string_view path);
// Everything up to and including the last '/' or '\' (empty when there is none).
std::string_view directoryPart(std::string_view path);

// "X:" at the start: a DOS drive path, which is no POSIX path.
[[nodiscard]] bool hasDriveLetter(std::string_view path);
// No '/', no '\' and no drive prefix: a name to be looked up in the system directory.
[[nodiscard]] bool isBareName(std::string_view name);

// Both directories exist and lie on the same file system (same st_dev).
[[nodiscard]] bool sameFileSystem(const std::string& a, const std::string& b);
// Same file when both exist (st_dev, st_ino); otherwise the texts compared exactly.
[[nodiscard]] bool samePath(const std::string& a, const std::string& b);

// path made absolute against the current directory (the system directory during a run): flow-file lines, attach
// subjects and archiver arguments must not depend on where the other program runs (or begin with '-').
std::string absolutePath(std::string_view path);
