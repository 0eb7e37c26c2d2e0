#pragma once
// Adding a file to a zip bundle inside the program, as "zip -j" does: the member is stored under the file's
// own name without its directory, deflated, and replaces a member of that name. The new bundle is made beside
// the old one under a "ziXXXXXX" name (the name zip's temporary files have, which the recovery of an
// interrupted hand-over removes) and renamed over it, so the bundle is always the old one or the new one.
// Runs without logging, so that it may run in another thread: the result says what went wrong.
#include <string>

struct [[nodiscard]] ZipAppendResult {
    [[nodiscard]] bool ok() const { return error.empty(); }
    std::string error;  // for the log
};

[[nodiscard]] ZipAppendResult appendToZip(const std::string& bundlePath, const std::string& filePath);
