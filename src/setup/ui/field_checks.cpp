/*
 * Judges address and path strings by their characters alone, and completes relative paths with the
 * system directory.
 */
#include "setup/ui/field_checks.h"

#include "platform/paths.h"

bool validEmailAddress(std::string_view text) {
    if (text.empty()) return true;
    size_t at = text.find('@');
    return at != std::string_view::npos && at != 0 && at + 1 != text.size() &&
           text.find('@', at + 1) == std::string_view::npos;
}

bool hasExtension(std::string_view path) {
    std::string_view name = fileNamePart(path);
    size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".profile" fails, while "list." passes because its dot is
    // at index 4.
    return dot != std::string_view::npos && dot != 0;
}

std::string resolvedPath(std::string_view path, std::string_view systemDirectory) {
    if (path.empty() || path.front() == '/') return std::string(path);
    return joinPath(systemDirectory, path);
}
