/*
 * Checks how FileSyncs collects files and directories and flushes them together. In a batch,
 * fileData and directory note an entry and return true even for one that cannot be flushed; flush
 * then does the work, reports a failure and leaves the object ready for the next batch. Entries
 * are told apart by the file itself and not by its name, and waiting() gives their number. With
 * the timing now each call flushes directly and nothing waits.
 */
#include "platform/file_syncs.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace {

// A socket's name can be examined but not opened (ENXIO), so its flush fails at the flush.
int bindSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must fit the fixed array sun_path, as the copy below takes
    // size() + 1 bytes.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // The caller closes the descriptor. The name stays in the directory after that.
    return fd;
}

}  // namespace

TEST(FileSyncs, EachFileAndDirectoryIsNotedOnce) {
    TempDir tmp;
    tmp.write("a", "data");
    tmp.write("b", "more");
    // A hard link: two names for one file, which comparing paths would not notice.
    ASSERT_EQ(link(tmp.file("a").c_str(), tmp.file("a.link").c_str()), 0);
    File a = File::opened(tmp.file("a"), kOpenReadWrite);
    ASSERT_TRUE(a);

    FileSyncs syncs(SyncTiming::batched);
    EXPECT_TRUE(syncs.fileData(tmp.file("a")));
    EXPECT_TRUE(syncs.fileData(tmp.file("a")));       // named twice
    EXPECT_TRUE(syncs.fileData(a));                   // by descriptor
    EXPECT_TRUE(syncs.fileData(tmp.file("a.link")));  // another name of the same file
    // Four notes by two names and a descriptor make one entry.
    EXPECT_EQ(syncs.waiting(), 1u);
    EXPECT_TRUE(syncs.fileData(tmp.file("b")));
    EXPECT_TRUE(syncs.directory(tmp.path()));
    EXPECT_TRUE(syncs.directoryOf(tmp.file("a")));
    // Another spelling of a directory already noted, so the total is a, b and the directory: 3.
    EXPECT_TRUE(syncs.directory(tmp.path() + "/."));
    EXPECT_EQ(syncs.waiting(), 3u);
    EXPECT_TRUE(syncs.flush());
    EXPECT_EQ(syncs.waiting(), 0u);
    EXPECT_TRUE(syncs.failedFile().empty());

    // A new batch notes them again.
    EXPECT_TRUE(syncs.fileData(a));
    EXPECT_EQ(syncs.waiting(), 1u);
    EXPECT_TRUE(syncs.flush());
}

TEST(FileSyncs, ManyFilesAreAllFlushed) {
    TempDir tmp;
    FileSyncs syncs(SyncTiming::batched);
    std::vector<File> files;
    // Even numbers are noted by descriptor and odd ones by name, so both ways are mixed in one
    // batch.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        tmp.write(name, name);
        files.push_back(File::opened(tmp.file(name), kOpenReadWrite));
        ASSERT_TRUE(files.back());
        EXPECT_TRUE(i % 2 == 0 ? syncs.fileData(files.back()) : syncs.fileData(tmp.file(name)));
    }
    files.clear();  // the batch holds descriptors of its own
    EXPECT_EQ(syncs.waiting(), 40u);
    EXPECT_TRUE(syncs.flush());
}

TEST(FileSyncs, AFailedFlushNamesItsFile) {
    TempDir tmp;
    tmp.write("good", "data");
    const std::string socketPath = tmp.file("socket");
    const int socketFd = bindSocket(socketPath);
    ASSERT_GE(socketFd, 0) << std::strerror(errno);
    // A pipe has an open descriptor but no storage behind it, so fsync on it fails with EINVAL.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    File pipeEnd(pipeFds[1]);
    close(pipeFds[0]);
    File closed;

    // Each case notes one bad entry and gives the errno expected from the flush. Entries noted by
    // descriptor have no path the test could expect, so their file is left empty.
    const struct {
        const char* what;
        std::function<bool(FileSyncs&)> note;
        std::string file;  // empty: any name
        int error;
    } cases[] = {
        {"a name that cannot be opened", [&](FileSyncs& s) { return s.fileData(socketPath); }, socketPath, ENXIO},
        {"a descriptor that cannot be flushed", [&](FileSyncs& s) { return s.fileData(pipeEnd); }, "", EINVAL},
        {"a missing file", [&](FileSyncs& s) { return s.fileData(tmp.file("missing")); }, tmp.file("missing"), ENOENT},
        {"a missing directory", [&](FileSyncs& s) { return s.directory(tmp.file("gone")); }, tmp.file("gone"), ENOENT},
        {"a closed descriptor", [&](FileSyncs& s) { return s.fileData(closed); }, "", EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileSyncs syncs(SyncTiming::batched);
        // A good file goes before the bad entry and a directory after it, so the failure must be
        // reported whatever its place in the batch.
        EXPECT_TRUE(syncs.fileData(tmp.file("good")));
        EXPECT_TRUE(c.note(syncs));  // noted: the flush reports it
        EXPECT_TRUE(syncs.directory(tmp.path()));
        // Cleared so that the value checked below is set by the flush, which has to leave it equal
        // to failedError().
        errno = 0;
        EXPECT_FALSE(syncs.flush());
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(syncs.failedError(), c.error);
        if (!c.file.empty()) {
            EXPECT_EQ(syncs.failedFile(), c.file);
        }
        // The next batch starts clean.
        EXPECT_TRUE(syncs.fileData(tmp.file("good")));
        EXPECT_TRUE(syncs.flush());
        // The error of the failed batch must not remain after a flush that succeeds.
        EXPECT_EQ(syncs.failedError(), 0);
    }
    close(socketFd);
}

TEST(FileSyncs, NowFlushesAtOnce) {
    TempDir tmp;
    tmp.write("a", "data");
    FileSyncs syncs(SyncTiming::now);
    EXPECT_TRUE(syncs.fileData(tmp.file("a")));
    EXPECT_TRUE(syncs.directory(tmp.path()));
    // With this timing the caller learns of the failure from the call itself, and the flush below
    // has nothing left to report.
    EXPECT_FALSE(syncs.fileData(tmp.file("missing")));
    EXPECT_EQ(syncs.waiting(), 0u);
    EXPECT_TRUE(syncs.flush());
}
