/*
 * Checks whole-file and byte-range locks, mostly by holding one here and trying for it from a
 * child process. The child opens the file for itself and passes the LockResult back as an int,
 * which is why the expected values are kept as ints too. Several tests try the lock again after
 * its release, so that a refusal can be put down to the lock held here.
 */
#include "platform/locks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Result of a lock attempt on path made by a separate process.
int childRangeLock(const std::string& path, int64_t start, int64_t length) {
    return inChild([&] {
        File f = File::opened(path, kOpenReadWrite);
        // 99 reports that the file could not be opened, instead of a lock result.
        return f ? static_cast<int>(lockRange(f.fd(), start, length)) : 99;
    });
}

int childWholeLock(const std::string& path) {
    return inChild([&] {
        File f = File::opened(path, kOpenReadWrite);
        return f ? static_cast<int>(lockWholeFile(f.fd())) : 99;
    });
}

constexpr int kLocked = static_cast<int>(LockResult::Locked);
constexpr int kBusy = static_cast<int>(LockResult::Busy);

}  // namespace

TEST(WholeFileLock, SecondProcessIsRefused) {
    TempDir tmp;
    tmp.write("tolvo.nod", "");
    File f = File::opened(tmp.file("tolvo.nod"), kOpenReadWrite);
    // The child's lock ends with its process, so the parent can take it on the next line.
    EXPECT_EQ(childWholeLock(tmp.file("tolvo.nod")), kLocked);
    ASSERT_EQ(lockWholeFile(f.fd()), LockResult::Locked);
    EXPECT_EQ(childWholeLock(tmp.file("tolvo.nod")), kBusy);
    unlockWholeFile(f.fd());
    EXPECT_EQ(childWholeLock(tmp.file("tolvo.nod")), kLocked);
}

TEST(WholeFileLock, ExclusiveOpenRefusesASecondOpener) {
    TempDir tmp;
    tmp.write("tolvo.ar", "");
    File first = openExclusive(tmp.file("tolvo.ar"), kOpenReadWrite);
    ASSERT_TRUE(first);
    // This opener is in the same process, so the lock has to belong to the open file and not to
    // the process.
    File second = openExclusive(tmp.file("tolvo.ar"), kOpenReadWrite);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.error(), EWOULDBLOCK);
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(openExclusive(tmp.file("tolvo.ar"), kOpenReadWrite));
}

TEST(RangeLock, JamHeaderByteZero) {
    TempDir tmp;
    tmp.write("fido.jhr", std::string(1024, '\0'));
    File f = File::opened(tmp.file("fido.jhr"), kOpenReadWrite);
    ASSERT_EQ(lockRange(f.fd(), 0, 1), LockResult::Locked);
    EXPECT_EQ(childRangeLock(tmp.file("fido.jhr"), 0, 1), kBusy);
    // Bytes 1 to 100 do not overlap the locked byte 0, so the child gets them.
    EXPECT_EQ(childRangeLock(tmp.file("fido.jhr"), 1, 100), kLocked);
    EXPECT_TRUE(unlockRange(f.fd(), 0, 1));
    EXPECT_EQ(childRangeLock(tmp.file("fido.jhr"), 0, 1), kLocked);
}

TEST(RangeLock, HudsonByte407PastTheEnd) {
    TempDir tmp;
    tmp.write("msginfo.bbs", std::string(406, '\0'));
    File f = File::opened(tmp.file("msginfo.bbs"), kOpenReadWrite);
    // The file's 406 bytes have offsets 0 to 405. A range lock may lie beyond the end, and it does
    // not make the file longer.
    ASSERT_EQ(lockRange(f.fd(), 407, 1), LockResult::Locked);
    EXPECT_EQ(childRangeLock(tmp.file("msginfo.bbs"), 407, 1), kBusy);
    EXPECT_EQ(childRangeLock(tmp.file("msginfo.bbs"), 406, 1), kLocked);
    EXPECT_EQ(childRangeLock(tmp.file("msginfo.bbs"), 0, 1000), kBusy);  // imrenum-style span covers it
}

TEST(RangeLock, SurvivesClosingAnotherDescriptorOfTheFile) {
    // A size check that opens and closes the file must not drop the base lock.
    TempDir tmp;
    tmp.write("fido.jhr", "x");
    File f = File::opened(tmp.file("fido.jhr"), kOpenReadWrite);
    ASSERT_EQ(lockRange(f.fd(), 0, 1), LockResult::Locked);
    // Traditional POSIX record locks are dropped when the process closes any descriptor of the
    // file, so a lock of that kind would be lost here.
    EXPECT_TRUE(File::opened(tmp.file("fido.jhr"), kOpenRead).close());
    EXPECT_EQ(childRangeLock(tmp.file("fido.jhr"), 0, 1), kBusy);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(childRangeLock(tmp.file("fido.jhr"), 0, 1), kLocked);
}

TEST(RangeLock, ErrorClassification) {
    EXPECT_EQ(classifyLockError(EAGAIN), LockResult::Busy);
    EXPECT_EQ(classifyLockError(EACCES), LockResult::Busy);
    // On Linux EOPNOTSUPP and ENOTSUP are the same number, so the last two rounds check one value
    // there.
    for (int e : {EINVAL, ENOLCK, EOPNOTSUPP, ENOTSUP}) EXPECT_EQ(classifyLockError(e), LockResult::Unsupported) << e;
    EXPECT_EQ(classifyLockError(EBADF), LockResult::Failed);
    EXPECT_EQ(lockRange(-1, 0, 1), LockResult::Failed);
}
