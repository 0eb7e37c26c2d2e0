#include "platform/file_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/program_exit.h"

std::string backupPath(const std::string& path, int generation) {
    return path + ".bak" + (generation > 1 ? std::to_string(generation) : std::string());
}

FileBackup::FileBackup(std::string path, int generations) : path_(std::move(path)), generations_(generations) {
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) error_ = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    link_ = backupPath(path_, 1) + ".new";
    unlink(link_.c_str());  // left by a run that was killed here
    if (link(path_.c_str(), link_.c_str()) != 0) {
        error_ = errno;
        link_.clear();
    }
}

FileBackup::~FileBackup() {
    // An early end keeps the link: the old contents may be all that is left of the file. The next backup of it
    // removes the link first.
    if (!link_.empty() && !unwindingForExit()) unlink(link_.c_str());
}

bool FileBackup::keep() {
    if (link_.empty()) return ok();
    for (int g = generations_; g > 1; --g) {
        if (std::rename(backupPath(path_, g - 1).c_str(), backupPath(path_, g).c_str()) != 0 && errno != ENOENT) {
            error_ = errno;
            return false;
        }
    }
    if (std::rename(link_.c_str(), backupPath(path_, 1).c_str()) != 0) {
        error_ = errno;
        return false;
    }
    link_.clear();
    return true;
}
