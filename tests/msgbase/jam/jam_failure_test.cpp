// Appends that cannot complete leave the base as it was; concurrent writers share it safely.
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <set>

#include "jam_test_base.h"
#include "msgbase/jam/jam_write.h"
#include "platform/locks.h"

namespace {

// The whole contents of the three files, so one comparison covers texts, headers, index and the
// counters in the base header.
struct BaseBytes {
    std::string jhr, jdt, jdx;
    friend bool operator==(const BaseBytes&, const BaseBytes&) = default;
};

// A pipe for the few handshakes between parent and child.
struct Pipe {
    // Both ends start at -1 so that the destructor closes nothing if pipe() failed.
    int fd[2]{-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void signal() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
    // Blocks until a byte arrives. The byte stays in the pipe, so a signal() sent before the other
    // side gets here is not lost.
    bool wait() const {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

}  // namespace

class JamFailureTest : public JamTest {
protected:
    void SetUp() override {
        JamTest::SetUp();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "old " + std::to_string(i), "old text\r"),
                                        MessageSource::received));
        // Closed before the snapshot and before a test forks, so the next append has to open the
        // base anew.
        jam().closeAll();
        before = bytes();
    }
    BaseBytes bytes() const { return {file(".jhr"), file(".jdt"), file(".jdx")}; }

    BaseBytes before;
};

// Three messages make an index of 3 * 8 = 24 bytes; with the tail it has 27, which is no multiple
// of 8. The snapshot gets the same tail, as a refusal must leave even the damaged index alone.
TEST_F(JamFailureTest, AnIndexThatIsNoWholeNumberOfRecordsIsRefusedBeforeAnythingIsWritten) {
    dir.write("fido.jdx", before.jdx + "xyz");
    before.jdx += "xyz";
    EXPECT_FALSE(jamWriteMessage(jam(), base, message("A", "B", "new", "new\r"), MessageSource::received));
    EXPECT_EQ(bytes(), before);
}

TEST_F(JamFailureTest, AFailedHeaderWriteCutsTheTextBack) {
    // The .jhr is the largest file: a size limit just above it lets the text through and
    // stops the header.
    ASSERT_GT(before.jhr.size(), before.jdt.size() + 100);
    // The old texts take 3 * 9 = 27 bytes, so 50 more stay below the limit, while a header added
    // at the end of the .jhr gets at most 20 bytes in.
    rlim_t limit = before.jhr.size() + 20;
    // An unprivileged process cannot raise a lowered hard limit again, hence the child. It returns
    // 0 if the append was refused, 1 if it went through, 2 if the limit could not be set.
    int status = inChild([&] {
        // SIGXFSZ would end the process by default; when it is ignored the write fails instead and
        // the append can undo its work.
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;
        return jamWriteMessage(jam(), base, message("A", "B", "new", std::string(50, 'n')), MessageSource::received)
                   ? 1
                   : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "new", "after\r"), MessageSource::received));
}

TEST_F(JamFailureTest, AnUnwritableScanListUndoesTheWholeAppend) {
    JamSettings settings = jam().settings();
    // The list of local messages is kept in this directory, so the append below has to be a local
    // one to fail. The base itself is named by its full path and can still be opened.
    settings.messageBaseDir = dir.file("missing") + "/";
    useSettings(settings);
    EXPECT_FALSE(jamWriteMessage(jam(), base, message("A", "B", "new", "local\r"), MessageSource::local));
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(jam().current().open);
}

// Another program holding byte 0 of the .jhr: the child takes it, reports, and keeps it
// until release() returns; then it lets go and ends.
template <typename Release>
pid_t holdLockInChild(const std::string& jhrPath, Release release) {
    Pipe locked;
    pid_t pid = fork();
    if (pid == 0) {
        File jhr;
        if (!jhr.open(jhrPath, kOpenReadWrite) || lockRange(jhr.fd(), 0, 1) != LockResult::Locked) _exit(1);
        locked.signal();
        release();
        EXPECT_TRUE(unlockRange(jhr.fd(), 0, 1));
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // it shares with the parent.
        _exit(0);
    }
    // Returning only once the byte is locked keeps the caller's append from getting in first.
    EXPECT_TRUE(locked.wait());
    return pid;
}

// Gives the raw wait status: 0 only for a normal exit with code 0, while _exit(1) shows up as 256
// on Linux.
int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(JamFailureTest, ALockHeldTooLongMakesTheAppendFailWithoutWriting) {
    JamSettings settings = jam().settings();
    settings.lockTimeoutMs = 100;
    useSettings(settings);
    Pipe release;
    pid_t pid = holdLockInChild(dir.file("fido.jhr"), [&] { release.wait(); });
    EXPECT_FALSE(jamWriteMessage(jam(), base, message("A", "B", "new", "blocked\r"), MessageSource::received));
    // Must come before exitStatus(), which waits for a child that is itself waiting for this byte.
    release.signal();
    EXPECT_EQ(exitStatus(pid), 0);
    EXPECT_EQ(bytes(), before);
}

TEST_F(JamFailureTest, AnAppendWaitsForAnotherWriterToReleaseTheLock) {
    // Held for 300 ms, so this test depends on the default lock timeout being longer than that.
    pid_t pid = holdLockInChild(dir.file("fido.jhr"), [] { usleep(300 * 1000); });
    EXPECT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "new", "waited\r"), MessageSource::received));
    EXPECT_EQ(exitStatus(pid), 0);
    jam().closeAll();
    EXPECT_EQ(u32At(file(".jhr"), 12), 4u);
    EXPECT_EQ(file(".jdt"), before.jdt + "waited\r");
}

// The base starts out empty here, so the counters and message numbers checked below begin at
// nothing.
TEST_F(JamTest, TwoProcessesAppendingAtOnceLoseNothing) {
    constexpr int kEach = 150;
    auto writeAll = [&](const std::string& who) {
        for (int i = 0; i < kEach; ++i) {
            std::string text = who + " " + std::to_string(i) + "\r";
            if (!jamWriteMessage(jam(), base, message(who, "All", "race", text),
                                 i % 2 == 0 ? MessageSource::local : MessageSource::received))
                return false;
        }
        jam().closeAll();
        return true;
    };
    // Holds the child back until the parent is ready too, so that the two loops overlap.
    Pipe start;
    pid_t pid = fork();
    if (pid == 0) {
        start.wait();
        _exit(writeAll("child") ? 0 : 1);
    }
    start.signal();
    EXPECT_TRUE(writeAll("parent"));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);

    std::string jhr = file(".jhr"), jdt = file(".jdt"), jdx = file(".jdx");
    EXPECT_EQ(u32At(jhr, 12), 2u * kEach) << "ActiveMsgs";
    EXPECT_EQ(u32At(jhr, 8), 2u * kEach) << "ModCounter";
    ASSERT_EQ(jdx.size(), 2u * kEach * 8);
    std::set<std::string> texts;
    size_t textBytes = 0;
    // Walks the index: record n must lead to a header numbered n + 1, whichever process wrote it.
    for (uint32_t n = 0; n < 2 * kEach; ++n) {
        uint32_t at = u32At(jdx, n * 8 + 4);
        ASSERT_EQ(jhr.substr(at, 4), std::string("JAM\0", 4)) << n;
        EXPECT_EQ(u32At(jhr, at + 48), n + 1);
        uint32_t offset = u32At(jhr, at + 60), length = u32At(jhr, at + 64);
        ASSERT_LE(offset + length, jdt.size());
        texts.insert(jdt.substr(offset, length));
        textBytes += length;
    }
    // 300 different texts whose lengths add up to the size of the .jdt: no text was overwritten
    // and no stray bytes lie between them.
    EXPECT_EQ(texts.size(), 2u * kEach);
    EXPECT_EQ(textBytes, jdt.size());
    EXPECT_TRUE(texts.count("child 149\r"));
    EXPECT_TRUE(texts.count("parent 0\r"));

    // Every local message is listed once with its own number.
    std::string list = dir.read("echomail.jam");
    // Even values of i are local: 75 from each process, 150 lines together, which equals kEach.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kEach);
}
