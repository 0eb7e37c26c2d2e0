#pragma once
// The flushes of one commit.
#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_handle.h"

// SyncTiming::now flushes each file as it is named; SyncTiming::batched notes the files and directories, and
// flush() then flushes exactly those, each once, several at a time: the commit waits for its own data only, not
// for what other programs have written to the same disk. What is not flushed when the object goes is dropped.
enum class SyncTiming { now, batched };

class FileSyncs {
public:
    explicit FileSyncs(SyncTiming timing) : timing_(timing) {}
    FileSyncs(const FileSyncs&) = delete;
    FileSyncs& operator=(const FileSyncs&) = delete;

    // The data of a file written for the commit (fdatasync).
    [[nodiscard]] bool fileData(const std::string& path);
    [[nodiscard]] bool fileData(File& file);
    // A directory whose entries changed (fsync).
    [[nodiscard]] bool directory(const std::string& dir);
    [[nodiscard]] bool directoryOf(const std::string& path);
    // Batched: flushes what was noted since the last flush; now: nothing left to do. On failure failedFile()
    // and failedError() tell the first file that failed.
    [[nodiscard]] bool flush();
    const std::string& failedFile() const { return failedFile_; }
    // The distinct files and directories waiting for the flush.
    size_t waiting() const { return targets_.size(); }
    int failedError() const { return failedError_; }

private:
    // What one flush does: the data of a file, or a directory with its entries.
    enum class SyncKind { data, directory };
    struct Target {
        SyncKind kind = SyncKind::data;
        std::string path;  // opened at the flush when nothing is held
        File held;
        int error = 0;  // errno of its flush, 0 when it worked
    };
    // False when the file was noted before.
    [[nodiscard]] bool isNew(dev_t device, ino_t inode) { return noted_.emplace(device, inode).second; }
    void noteFailure(std::string file, int error);
    // Opened at the flush.
    void notePath(const std::string& path, SyncKind kind);
    static void syncTarget(Target& target);
    static void syncInParallel(std::vector<Target>& targets);

    SyncTiming timing_;
    std::vector<Target> targets_;
    std::set<std::pair<dev_t, ino_t>> noted_;
    std::string failedFile_;
    int failedError_ = 0;
    bool failed_ = false;
};
