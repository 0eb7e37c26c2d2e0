/*
 * Checks that a Status keeps the error number, path and text of a failed file operation, and how
 * it words a failure that has no number. The first test runs its failing operations while the
 * table is built and compares the stored results afterwards.
 */
#include "platform/status.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

// The status of each file operation names the file and the system's error of the call that failed, whatever
// errno is afterwards.
TEST(Status, FileOperationsReportTheErrorAndThePath) {
    TempDir tmp;
    tmp.write("a", "1");
    tmp.write("b", "2");
    struct Row {
        const char* what;
        Status status;
        int errorNumber;
        std::string path;
    };
    const std::string missing = tmp.file("missing");
    // The failing operations run here, in row order. A failed rename reports its target, not its
    // source.
    Row rows[] = {
        {"rename onto an existing name", renameNoReplace(tmp.file("a"), tmp.file("b")), EEXIST, tmp.file("b")},
        {"rename of a missing file", renameReplacing(missing, tmp.file("c")), ENOENT, tmp.file("c")},
        {"delete of a missing file", deleteFile(missing), ENOENT, missing},
        {"sync of a missing directory", syncDirectory(missing), ENOENT, missing},
        {"data sync of a missing file", syncFileData(missing), ENOENT, missing},
        {"touch in a missing directory", touchFile(missing + "/x"), ENOENT, missing + "/x"},
    };
    // With errno cleared, the numbers checked below must come from the stored statuses.
    errno = 0;
    for (const Row& r : rows) {
        EXPECT_FALSE(r.status.ok()) << r.what;
        EXPECT_EQ(r.status.errorNumber(), r.errorNumber) << r.what;
        EXPECT_EQ(r.status.path(), r.path) << r.what;
        EXPECT_EQ(r.status.text(), r.path + ": " + std::strerror(r.errorNumber)) << r.what;
    }
    EXPECT_TRUE(deleteFileIfPresent(missing).ok()) << "a file that is not there counts as removed";
    EXPECT_TRUE(syncDirectory(tmp.path()).ok());
    // The refused rename of a onto b must have left both files as they were.
    EXPECT_EQ(tmp.read("a"), "1");
    EXPECT_EQ(tmp.read("b"), "2");
}

TEST(Status, TextWithoutAnErrorNumber) {
    EXPECT_TRUE(Status().ok());
    EXPECT_EQ(Status::failure("tolvo.ar", "bad header").text(), "tolvo.ar: bad header");
    // An empty reason is replaced by a fixed text, so a message does not end after the path.
    EXPECT_EQ(Status::failure("tolvo.ar", "").reason(), "unknown reason");
    errno = ENOSPC;
    const Status last = lastPosixError("x");
    EXPECT_EQ(last.errorNumber(), ENOSPC);
    EXPECT_EQ(errno, ENOSPC) << "left for callers that still read it";
}
