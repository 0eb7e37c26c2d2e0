#include "platform/file_syncs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/fault_hook.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

// The disk takes several flushes at once and a journaling file system commits them together; more threads than
// this gain nothing measurable.
constexpr size_t kSyncThreads = 8;

// The name of a descriptor, for the message about a flush that failed.
std::string descriptorPath(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0) return link;
    target.resize(static_cast<size_t>(length));
    return target;
}

}  // namespace

void FileSyncs::noteFailure(std::string file, int error) {
    if (failed_) return;
    failed_ = true;
    failedFile_ = std::move(file);
    failedError_ = error;
}

void FileSyncs::notePath(const std::string& path, SyncKind kind) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        noteFailure(path, errno);
    else if (isNew(st.st_dev, st.st_ino))
        targets_.push_back({kind, path, File{}, 0});
}

bool FileSyncs::fileData(const std::string& path) {
    if (timing_ == SyncTiming::now) return syncFileData(path).ok();
    notePath(path, SyncKind::data);
    return true;
}

bool FileSyncs::fileData(File& file) {
    if (timing_ == SyncTiming::now) return syncFileData(file).ok();
    struct stat st {};
    if (fstat(file.fd(), &st) != 0) {
        noteFailure(file ? descriptorPath(file.fd()) : std::string(), errno);
        return true;
    }
    if (!isNew(st.st_dev, st.st_ino)) return true;
    // Our own descriptor, as the caller may close its own before the flush.
    File held(fcntl(file.fd(), F_DUPFD_CLOEXEC, 0));
    if (held) {
        targets_.push_back({SyncKind::data, {}, std::move(held), 0});
    } else if (!file.dataSync()) {
        // Out of descriptors: flushed now instead.
        noteFailure(descriptorPath(file.fd()), file.error());
    }
    return true;
}

bool FileSyncs::directory(const std::string& dir) {
    if (timing_ == SyncTiming::now) return syncDirectory(dir).ok();
    notePath(dir.empty() ? "." : dir, SyncKind::directory);
    return true;
}

bool FileSyncs::directoryOf(const std::string& path) { return directory(std::string(directoryPart(path))); }

void FileSyncs::syncTarget(Target& target) {
    if (!target.held && !target.held.open(target.path, kOpenRead)) {
        target.error = target.held.error();
        return;
    }
    const int fd = target.held.fd();
    const int result = target.kind == SyncKind::data ? ::fdatasync(fd) : ::fsync(fd);
    target.error = result == 0 ? 0 : errno;
}

void FileSyncs::syncInParallel(std::vector<Target>& targets) {
    std::atomic<size_t> next{0};
    auto work = [&targets, &next] {
        for (size_t i = next++; i < targets.size(); i = next++)
            if (targets[i].error == 0) syncTarget(targets[i]);
    };
    std::vector<std::jthread> helpers;
    const size_t wanted = std::min(targets.size(), kSyncThreads);
    try {
        while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those started and this one do the rest.
    }
    work();
}

bool FileSyncs::flush() {
    std::vector<Target> targets = std::move(targets_);
    targets_.clear();
    noted_.clear();
    // The fault hook counts one operation per file, here in a fixed order, so that a crash test meets the same
    // operation at the same count whatever the threads do.
    for (Target& target : targets)
        if (faultAtOperation()) target.error = EIO;
    if (!targets.empty()) syncInParallel(targets);
    for (Target& target : targets) {
        if (target.error == 0) continue;
        noteFailure(target.path.empty() ? descriptorPath(target.held.fd()) : target.path, target.error);
        break;
    }
    if (!failed_) {
        failedFile_.clear();
        failedError_ = 0;
        return true;
    }
    failed_ = false;
    errno = failedError_;
    return false;
}
