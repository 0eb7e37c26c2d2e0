/*
 * Asks the file system for its free space; an empty path means the current directory.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>
#include <algorithm>

uint64_t diskFree(const std::string& directory) {
    struct statvfs fs {};
    if (statvfs(directory.empty() ? "." : directory.c_str(), &fs) != 0) return 0;
    // f_bavail counts blocks of f_frsize bytes; both are widened before multiplying.
    return static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
}

uint32_t diskFree32(const std::string& directory) {
    return static_cast<uint32_t>(std::min<uint64_t>(diskFree(directory), 0xFFFFFFFFu));
}
