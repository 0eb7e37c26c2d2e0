/*
 * Checks the lock that keeps two copies of a program apart: without a directory, when free, with a
 * time-out and with an unlimited wait. The other copy is a forked child steered through two pipes.
 * The constructor waits for the child's report, so a test can compete for the lock as soon as the
 * object exists.
 */
#include "platform/program_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Another copy of the program: takes the lock, writes into the file, reports through
// `ready`, and releases the lock when `release` is written to (or closed).
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        if (pipe(ready_) != 0 || pipe(release_) != 0) std::abort();
        pid_ = fork();
        // Each side closes the pipe ends it does not use. If the child kept its copy of
        // release_[1], its read would not see the end of the pipe when the parent closes its own.
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(release_[1]);
            ProgramLock lock = tryProgramLock(path);
            char held = lock.status == ProgramLockStatus::Held ? 'H' : 'F';
            if (held == 'H' && !lock.file.writeFully("busy", 4)) held = 'F';
            (void)!write(ready_[1], &held, 1);
            char c;
            (void)!read(release_[0], &c, 1);
            // _exit skips the exit handlers and the stdio buffers copied from the test process;
            // the lock goes as the process ends.
            _exit(0);
        }
        ::close(ready_[1]);
        ::close(release_[0]);
        // Stays 0 if the child dies before reporting, which then counts as not held.
        char c = 0;
        (void)!read(ready_[0], &c, 1);
        held_ = c == 'H';
    }
    ~LockHolder() {
        // Must come before waitpid: the child sits in its read until the pipe closes, so waiting
        // first would hang.
        release();
        ::close(ready_[0]);
        int status;
        waitpid(pid_, &status, 0);
    }
    bool held() const { return held_; }
    void release() {
        if (release_[1] >= 0) ::close(release_[1]);
        // Marks the end as closed, so the destructor can call this again after a test has.
        release_[1] = -1;
    }

private:
    int ready_[2];
    int release_[2];
    pid_t pid_;
    bool held_ = false;
};

}  // namespace

TEST(ProgramLock, MissingDirectoryMeansRunWithoutLock) {
    TempDir tmp;
    ProgramLock lock = acquireProgramLock(tmp.file("nodir/tolvo.loc"), 1);
    EXPECT_EQ(lock.status, ProgramLockStatus::NoDirectory);
    EXPECT_EQ(lock.error, ENOENT);
    tmp.write("plain", "");
    // Here a plain file stands where the directory should be, and that gets the same status as a
    // missing one.
    EXPECT_EQ(acquireProgramLock(tmp.file("plain/tolvo.loc"), 1).status, ProgramLockStatus::NoDirectory);
}

TEST(ProgramLock, HeldLockEmptiesTheFile) {
    TempDir tmp;
    tmp.write("tolvo.loc", "stale");
    int waits = 0;
    ProgramLock lock = acquireProgramLock(tmp.file("tolvo.loc"), 1, [&] { ++waits; });
    ASSERT_EQ(lock.status, ProgramLockStatus::Held);
    EXPECT_TRUE(lock.file);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(tmp.read("tolvo.loc"), "");
}

TEST(ProgramLock, WaitsThenTimesOutWithoutTouchingTheHoldersFile) {
    TempDir tmp;
    LockHolder other(tmp.file("tolvo.loc"));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(tryProgramLock(tmp.file("tolvo.loc")).status, ProgramLockStatus::Busy);
    int waits = 0;
    ProgramLock lock = acquireProgramLock(tmp.file("tolvo.loc"), 1, [&] { ++waits; });
    EXPECT_EQ(lock.status, ProgramLockStatus::TimedOut);
    EXPECT_FALSE(lock.file);
    // The callback runs once for the whole wait, not once for each attempt.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(tmp.read("tolvo.loc"), "busy");  // the waiter never truncated it
}

TEST(ProgramLock, WithoutTimeOutWaitsUntilReleased) {
    TempDir tmp;
    LockHolder other(tmp.file("tolvo.loc"));
    ASSERT_TRUE(other.held());
    int waits = 0;
    // The waiting text is the cue for the other copy to finish.
    ProgramLock lock = acquireProgramLock(tmp.file("tolvo.loc"), 0, [&] {
        ++waits;
        // Closing the pipe ends the child's read, the child exits, and the wait can then succeed.
        other.release();
    });
    EXPECT_EQ(lock.status, ProgramLockStatus::Held);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(tmp.read("tolvo.loc"), "");
}
