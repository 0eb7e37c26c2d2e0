#pragma once
// Earlier generations of a file that is about to be replaced: path.bak (the newest), path.bak2,
// ..., kept as hard links to the old contents, so no copy is made and a failure leaves the file
// itself as it was.
#include <string>

inline constexpr int kBackupGenerations = 3;

std::string backupPath(const std::string& path, int generation);

// Taken before the file is replaced (a link to what it holds now), kept only once the
// replacement is done: a failed save rotates no generation away.
class FileBackup {
public:
    // A missing or non-regular file has nothing to keep (ok() is true).
    explicit FileBackup(std::string path, int generations = kBackupGenerations);
    ~FileBackup();  // removes the link unless kept
    FileBackup(const FileBackup&) = delete;
    FileBackup& operator=(const FileBackup&) = delete;

    // False, with error(), when the link could not be made.
    [[nodiscard]] bool ok() const { return error_ == 0; }
    int error() const { return error_; }
    // Rotates the generations and makes the link path.bak. False, with error(), on failure.
    [[nodiscard]] bool keep();

private:
    std::string path_;
    std::string link_;  // empty when there is nothing to keep
    int generations_;
    int error_ = 0;
};
