/*
 * Exercises the merge of the temporary .tlv files, filled while sharing is on, into the real .bbs
 * files of a Hudson message base. The fixture puts 30 messages into the real files and 1100 into
 * the temporary set, and the expected outcome is a byte-for-byte match with a second base that got
 * the same messages directly. Failures, crashes and a competing lock holder are played out in
 * child processes, so the parent can then run a normal merge on the files they left. Unlock
 * requests travel through changes to mbunlock.now.
 */
#include "hudson_test_base.h"

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson/hudson_merge.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "platform/file_ops.h"
#include "platform/locks.h"

namespace {

// Old messages written straight into the real base, new ones through the temporary files.
class HudsonMerge : public HudsonBaseTest {
protected:
    static constexpr int kOld = 30;
    static constexpr int kNew = 1100;  // more than one chunk of headers and of text

    void SetUp() override {
        HudsonBaseTest::SetUp();
        // With sharing off the old messages go to the real files. It must be on again before the
        // next write, because that is what sends temporaryWhenSharing to the .tlv set.
        base.setSharing(BaseSharing::off);
        writeMessages(1, kOld, HudsonFiles::real);
        base.setSharing(BaseSharing::on);
        writeMessages(kOld + 1, kNew, HudsonFiles::temporaryWhenSharing);
        // Snapshot of the real files with the 30 old messages. Tests of an aborted merge compare
        // against it to prove that nothing stayed behind.
        before = baseFiles();
    }

    // What writing all messages straight into the real base gives.
    std::string directResult(int count = kOld + kNew) {
        // A directory of its own keeps this reference base apart from the one under test, which
        // may still be waiting for its merge.
        TempDir other;
        ConfigRecord copy = cfg;
        EXPECT_TRUE(setDirectorySetting(copy.messageBasePath, other.path()));
        HudsonBase direct(copy, 1700000000);
        direct.setSharing(BaseSharing::off);
        writeMessages(direct, 1, count, HudsonFiles::real);
        std::string all;
        // The result is compared as one string with baseFiles(), so file names, order and
        // separators have to agree with what that helper builds.
        for (const char* name : {"msghdr.bbs", "msgidx.bbs", "msgtoidx.bbs", "msgtxt.bbs", "msginfo.bbs"})
            all += std::string(name) + "=" + other.read(name) + "|";
        return all;
    }

    // The header file stands for the whole set here; expectMergedLikeDirectWrite() also looks for
    // any other .tlv file.
    bool temporaryFilesLeft() const { return std::filesystem::exists(tmp.file("msghdr.tlv")); }

    void expectMergedLikeDirectWrite() {
        EXPECT_FALSE(temporaryFilesLeft());
        EXPECT_TRUE(baseFiles() == directResult());
        expectInfoMatchesHeaders();
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            EXPECT_NE(entry.path().extension(), ".tlv") << entry.path();
    }

    std::string before;
};

TEST_F(HudsonMerge, ResultEqualsADirectWrite) {
    expectInfoMatchesHeaders(".tlv");
    ASSERT_EQ(hudsonMergeShared(base), 0);
    expectMergedLikeDirectWrite();
    EXPECT_EQ(hudsonMergeShared(base), 0);  // nothing left to merge
}

TEST_F(HudsonMerge, NothingHappensWithoutSharingMode) {
    base.setSharing(BaseSharing::off);
    EXPECT_EQ(hudsonMergeShared(base), 0);
    EXPECT_TRUE(temporaryFilesLeft());
    EXPECT_TRUE(baseFiles() == before);
}

TEST_F(HudsonMerge, UncommittedMessagesOfACrashedRunAreNotMerged) {
    // A run that dies after writing part of a packet: its messages reach the files but not msginfo.tlv.
    EXPECT_EQ(inChild([&] {
                  // Works in a child because _exit() skips destructors and thus any tidy closing,
                  // as a killed process would.
                  hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
                  for (int n = 1000; n < 1150; ++n)
                      if (hudsonWriteMessage(base, sample(n, 700), kEchoBoard, SeenByPath::drop) != 0) return 1;
                  // The flush brings the messages to disk without committing them, which gives
                  // files longer than their info record accounts for.
                  if (hudsonFlush(base) != 0) return 2;
                  _exit(0);  // no commit, no close
              }),
              0);
    // Proves the set-up worked: 1100 committed headers take 1100 * 187 = 205700 bytes, so a larger
    // file must hold uncommitted ones too.
    ASSERT_GT(tmp.read("msghdr.tlv").size(), kNew * 187u);
    ASSERT_EQ(hudsonMergeShared(base), 0);
    expectMergedLikeDirectWrite();
}

TEST_F(HudsonMerge, ATailAKilledToolLeftInTheRealFilesGoesFirst) {
    // A tool appends to the real files while the toss works on its set, and dies before its commit.
    EXPECT_EQ(inChild([&] {
                  hudsonOpenWrite(base, HudsonFiles::real);
                  HudsonToolAppends appends;
                  // The appends are announced before the first message is written, so that the
                  // next merge can tell the dead tool's tail from committed messages.
                  if (!appends.begin(base)) return 1;
                  for (int n = 2000; n < 2010; ++n)
                      if (hudsonWriteMessage(base, sample(n, 700), kEchoBoard, SeenByPath::drop) != 0) return 2;
                  if (hudsonFlush(base) != 0) return 3;
                  _exit(0);
              }),
              0);
    // The 30 old headers take 30 * 187 = 5610 bytes; anything above that is the tail that the
    // merge has to cut off before it appends.
    ASSERT_GT(tmp.read("msghdr.bbs").size(), kOld * 187u);
    ASSERT_EQ(hudsonMergeShared(base), 0);
    expectMergedLikeDirectWrite();
    // A journal that outlived the merge could make a later run cut off valid messages.
    EXPECT_FALSE(std::filesystem::exists(tmp.file(std::string(kHudsonToolJournalName))));
}

TEST_F(HudsonMerge, AWriteFailureLeavesTheBaseAsItWas) {
    // The file size limit lets the first chunk of text through and stops the second.
    constexpr size_t kChunk = kHudsonTextBuffer * sizeof(HudsonTextRecord);
    ASSERT_GT(tmp.read("msgtxt.tlv").size(), kChunk + kChunk / 2);
    // Text is appended behind the existing records. The first chunk ends at size + kChunk, below
    // the limit, while a full second one would end at size + 2 * kChunk, above it.
    const rlim_t limit = static_cast<rlim_t>(tmp.read("msgtxt.bbs").size() + kChunk + kChunk / 2);
    EXPECT_EQ(inChild([&] {
                  // By default SIGXFSZ would kill the process. Ignored, it lets the write fail
                  // with an error that the merge can handle and roll back.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const struct rlimit rl = {limit, limit};
                  setrlimit(RLIMIT_FSIZE, &rl);
                  return hudsonMergeShared(base);
              }),
              1);
    EXPECT_TRUE(baseFiles() == before);
    EXPECT_TRUE(temporaryFilesLeft());
    // The limit applied to the child alone, so the same merge now succeeds from the untouched
    // temporary set.
    ASSERT_EQ(hudsonMergeShared(base), 0);
    expectMergedLikeDirectWrite();
}

TEST_F(HudsonMerge, UnlockRequestAbortsAndRollsBack) {
    for (HudsonMergePoint point : {HudsonMergePoint::TextChunk, HudsonMergePoint::HeaderChunk}) {
        int calls = 0;
        // Another program asks for the base while the second chunk is due.
        setHudsonMergeHook(base, [&](HudsonMergePoint at) {
            // The counter goes up just at the point under test, so the request comes at its second
            // chunk, when the first has already been handled and there is something to roll back.
            if (at == point && ++calls == 2) {
                EXPECT_TRUE(touchFile(tmp.file("mbunlock.now")));
            }
        });
        EXPECT_EQ(hudsonMergeShared(base), 1);
        // Still 2 means that the merge stopped at the request and did not start a third chunk.
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(baseFiles() == before);
        EXPECT_TRUE(temporaryFilesLeft());
    }
    // The hook refers to the loop's local variables, so it must be removed before the base is used
    // again.
    setHudsonMergeHook(base, {});
    ASSERT_EQ(hudsonMergeShared(base), 0);
    expectMergedLikeDirectWrite();
}

// A crash at any point of the merge: the next merge gives the same base as an uninterrupted one.
TEST_F(HudsonMerge, CrashAtAnyPointIsRepairedByTheNextMerge) {
    // The saved set lies in a subdirectory, which the is_regular_file() checks pass over both when
    // copying and when clearing the base.
    const std::string start = tmp.path() + "/start";
    std::filesystem::create_directory(start);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), start + "/" + entry.path().filename().string());
    // Both references are built once, before the loop, since they do not depend on the crash
    // point: 1130 messages after the repair and 1150 after the following run.
    const std::string expected = directResult();
    constexpr int kMore = 20;
    const std::string expectedAfterNext = directResult(kOld + kNew + kMore);
    struct Case {
        HudsonMergePoint point;
        int hit;
    };
    for (const Case c : {Case{HudsonMergePoint::TextChunk, 2}, Case{HudsonMergePoint::HeaderChunk, 1},
                         Case{HudsonMergePoint::HeaderChunk, 2}, Case{HudsonMergePoint::InfoWritten, 1},
                         Case{HudsonMergePoint::TemporaryDeleted, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.point) * 10 + c.hit);
        // Every case begins with the same files; leftovers of the previous crash or merge would
        // otherwise decide the result.
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            if (entry.is_regular_file()) std::filesystem::remove(entry.path());
        for (const auto& entry : std::filesystem::directory_iterator(start))
            std::filesystem::copy_file(entry.path(), tmp.file(entry.path().filename().string()));
        EXPECT_EQ(inChild([&] {
                      int calls = 0;
                      setHudsonMergeHook(base, [&](HudsonMergePoint at) {
                          // Exit code 42 can come from nowhere else in this child. If the chosen
                          // point is not reached often enough, it returns 0 and the case fails.
                          if (at == c.point && ++calls == c.hit) _exit(42);
                      });
                      static_cast<void>(hudsonMergeShared(base));  // ended by the hook
                      return 0;
                  }),
                  42);
        ASSERT_EQ(hudsonMergeShared(base), 0);
        EXPECT_FALSE(temporaryFilesLeft());
        EXPECT_TRUE(baseFiles() == expected);
        // The next run's set starts afresh: nothing of the merged one is counted or copied again.
        writeMessages(kOld + kNew + 1, kMore, HudsonFiles::temporaryWhenSharing);
        ASSERT_EQ(hudsonMergeShared(base), 0);
        expectInfoMatchesHeaders();
        EXPECT_TRUE(baseFiles() == expectedAfterNext);
    }
}

// Another program holds byte 407 and gives it up when it sees "mbunlock.now" change.
TEST_F(HudsonMerge, WaitsForTheHolderOfTheLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string info = tmp.file("msginfo.bbs");
    const std::string signal = tmp.file("mbunlock.now");
    const pid_t holder = fork();
    if (holder == 0) {
        File file = File::opened(info, kOpenReadWrite);
        if (lockRange(file.fd(), 407, 1) != LockResult::Locked) _exit(1);
        // Noted before the parent is told to go on, so a request made right afterwards still shows
        // up as a change.
        const auto noted = fileModifiedTime(signal);
        if (write(ready[1], "x", 1) != 1) _exit(2);
        for (;;) {
            const auto now = fileModifiedTime(signal);
            // Without an earlier file its mere appearance counts; otherwise seconds and
            // nanoseconds are both compared, as two changes can fall within one second.
            if (now && (!noted || now->tv_sec != noted->tv_sec || now->tv_nsec != noted->tv_nsec)) break;
            usleep(1000);
        }
        // The merge must not have got in while the lock was held.
        if (!std::filesystem::exists(std::filesystem::path(info).parent_path() / "msghdr.tlv")) _exit(3);
        // The end of the process releases the lock and lets the waiting merge continue.
        _exit(0);
    }
    char c;
    // Blocks until the child holds the lock, so the merge cannot win the race and pass without
    // waiting.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(hudsonMergeShared(base), 0);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(signal));
    expectMergedLikeDirectWrite();
    close(ready[0]);
    close(ready[1]);
}

TEST_F(HudsonMerge, OwnUnlockRequestIsNotTakenForAnother) {
    ASSERT_EQ(hudsonLockInfo(base), 0);
    EXPECT_FALSE(hudsonUnlockRequested(base));
    hudsonRequestUnlock(base);
    // A program's own request must not look like one from outside, or it would give up the lock it
    // has just asked for.
    EXPECT_FALSE(hudsonUnlockRequested(base));
    ASSERT_TRUE(touchFile(tmp.file("mbunlock.now")));
    EXPECT_TRUE(hudsonUnlockRequested(base));
    // Each change is reported once: the previous call has already taken note of it.
    EXPECT_FALSE(hudsonUnlockRequested(base));
    std::filesystem::remove(tmp.file("mbunlock.now"));
    // A file that disappears is no request either.
    EXPECT_FALSE(hudsonUnlockRequested(base));
    hudsonUnlockInfo(base);
}

}  // namespace
