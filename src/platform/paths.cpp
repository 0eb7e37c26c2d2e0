/*
 * Converts, joins, splits and compares paths. Most functions work on the text alone;
 * sameFileSystem and samePath ask stat, and absolutePath needs the current directory. fileNamePart
 * and directoryPart return views into their argument, which must outlive them.
 */
#include "platform/paths.h"

#include <filesystem>

#include <sys/stat.h>

namespace {

std::string slashesForward(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

std::string storedToNativeDir(std::string_view stored) {
    std::string out = slashesForward(stored);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

std::string nativeToStoredDir(std::string_view path) {
    std::string out = slashesForward(path);
    // Texts under two characters get no slash: "/" and "a" stay as they are, "in" becomes "in/".
    if (out.size() >= 2 && out.back() != '/') out += '/';
    return out;
}

std::string withoutTerminator(std::string_view dir) {
    // Removes one separator at most, and keeps a lone "/" so that the root does not become empty.
    if (dir.size() > 1 && isPathSeparator(dir.back())) dir.remove_suffix(1);
    return std::string(dir);
}

std::string joinPath(std::string_view directory, std::string_view preferred, std::string_view name) {
    std::string_view base = preferred.empty() ? directory : preferred;
    std::string out;
    out.reserve(base.size() + 1 + name.size());
    out.append(base);
    if (!out.empty() && !isPathSeparator(out.back())) out += '/';
    out.append(name);
    return out;
}

std::string_view fileNamePart(std::string_view path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view directoryPart(std::string_view path) {
    size_t pos = path.find_last_of("/\\");
    // The separator stays, so "/a" gives "/" and the two parts joined give the path back.
    return pos == std::string_view::npos ? std::string_view{} : path.substr(0, pos + 1);
}

bool hasDriveLetter(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    // Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63), so one range covers both cases.
    char letter = static_cast<char>(path[0] | 0x20);  // ASCII only, whatever the locale
    return letter >= 'a' && letter <= 'z';
}

bool isBareName(std::string_view name) {
    return name.find_first_of("/\\") == std::string_view::npos && !hasDriveLetter(name);
}

bool sameFileSystem(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

bool samePath(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode match through symbolic and hard links too. When either path cannot be
    // examined, the texts decide, and "./a" then differs from "a".
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

std::string absolutePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
    // Normalising works on the text only: "x/../y" loses "x/.." without a look at whether x is a
    // link.
    return ec ? std::string(path) : p.lexically_normal().string();
}
