// Several bases kept open at once: alternating, eviction, roll-back across evicted bases,
// and a base another process appended to while we kept it open.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include "jam_test_base.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/jam/jam_write.h"
#include "platform/descriptor_limit.h"

namespace {

// Each test checks the files on disk as well as the cache, since a write to a wrong or stale base
// can succeed and still damage the data.
class JamBaseCacheTest : public JamTest {
protected:
    // The smallest limit, so that a few dozen bases already evict.
    void SetUp() override {
        JamTest::SetUp();
        jam().setOpenLimit(kJamOpenBaseFloor);
    }
    // The default is five bases more than stay open, so a full pass over them has to evict some.
    std::vector<std::string> manyBases(size_t count = kJamOpenBaseFloor + 5) const {
        std::vector<std::string> bases;
        for (size_t i = 0; i < count; ++i) bases.push_back(dir.file("area" + std::to_string(i)));
        return bases;
    }
    // dir.read wants a name relative to the directory, so the path and its slash are removed.
    std::string read(const std::string& basePath, const char* extension) const {
        return dir.read(basePath.substr(dir.path().size() + 1) + extension);
    }
};

}  // namespace

TEST_F(JamBaseCacheTest, AlternatingOverMoreBasesThanStayOpenKeepsEachBaseInOrder) {
    const std::vector<std::string> bases = manyBases();
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < bases.size(); ++i) {
            // Forward, then backward, so both recently used and evicted bases are hit.
            const size_t at = round == 1 ? bases.size() - 1 - i : i;
            // The text names its base and round, so a message in the wrong base or out of order
            // shows up in the .jdt check. Base 7 must end as "7-0", "7-1", "7-2".
            std::string text = std::to_string(at) + "-" + std::to_string(round) + "\r";
            ASSERT_TRUE(jamWriteMessage(jam(), bases[at], message("A", "B", "s", text), MessageSource::received))
                << bases[at];
            EXPECT_EQ(jam().current().path, bases[at]);
        }
    jam().closeAll();
    EXPECT_FALSE(jam().current().open);
    for (size_t i = 0; i < bases.size(); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(read(bases[i], ".jdt"), n + "-0\r" + n + "-1\r" + n + "-2\r");
        EXPECT_EQ(u32At(read(bases[i], ".jhr"), 12), 3u) << "ActiveMsgs";
        EXPECT_EQ(read(bases[i], ".jdx").size(), 3u * sizeof(JamIndexRecord));
    }
}

TEST_F(JamBaseCacheTest, RollBackCutsBasesThatWereClosedMeanwhile) {
    const std::vector<std::string> bases = manyBases();
    for (const std::string& b : bases)
        ASSERT_TRUE(jamWriteMessage(jam(), b, message("A", "B", "s", "kept\r"), MessageSource::received));
    // Tracking starts after the first message of each base, which makes that state the one the
    // roll-back returns to.
    jamTrackAppends(jam(), CommitMode::quick, {});
    for (const std::string& b : bases)
        ASSERT_TRUE(jamWriteMessage(jam(), b, message("A", "B", "s", "undone\r"), MessageSource::received));
    ASSERT_TRUE(jamFlushAppends(jam()));  // written, as at a commit that then fails
    // There must be a mark for every base, including those evicted since, because the roll-back
    // has to open and cut these again.
    EXPECT_EQ(jamPendingMarks(jam()).size(), bases.size());
    EXPECT_TRUE(jamRollBackAppends(jam()));
    jamStopTracking(jam());
    EXPECT_FALSE(jam().current().open);
    for (const std::string& b : bases) {
        EXPECT_EQ(read(b, ".jdt"), "kept\r") << b;
        EXPECT_EQ(u32At(read(b, ".jhr"), 12), 1u) << b;
        EXPECT_EQ(read(b, ".jdx").size(), sizeof(JamIndexRecord)) << b;
    }
}

TEST_F(JamBaseCacheTest, AnotherProcessAppendingBetweenOurAppendsIsNotOverwritten) {
    const std::string other = dir.file("other");
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", "ours 1\r"), MessageSource::received));
    ASSERT_TRUE(jamWriteMessage(jam(), other, message("A", "B", "s", "elsewhere\r"), MessageSource::received));
    pid_t pid = fork();
    if (pid == 0) {
        // The child inherits the parent's open bases. It closes its copies first, so its write
        // opens the base anew as a separate program would.
        jam().closeAll();
        bool ok = jamWriteMessage(jam(), base, message("C", "D", "s", "theirs\r"), MessageSource::received);
        jam().closeAll();
        // _exit leaves without running the destructors and exit handlers the child inherited from
        // the test program.
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // A wait status of 0 means a normal exit with code 0, so this also covers a failed write or a
    // crash in the child.
    ASSERT_EQ(status, 0);
    // Our base stayed open all along; its header as we last read it is stale now.
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", "ours 2\r"), MessageSource::received));
    jam().closeAll();

    EXPECT_EQ(file(".jdt"), "ours 1\rtheirs\rours 2\r");
    const std::string jhr = file(".jhr");
    const std::string jdx = file(".jdx");
    EXPECT_EQ(u32At(jhr, 12), 3u) << "ActiveMsgs";
    ASSERT_EQ(jdx.size(), 3u * sizeof(JamIndexRecord));
    uint32_t previous = 0;
    for (uint32_t n = 0; n < 3; ++n) {
        const uint32_t offset = u32At(jdx, n * sizeof(JamIndexRecord) + 4);
        // Offsets must rise strictly. An append based on the stale header would reuse the place of
        // the other process's message and repeat its offset. Starting from 0 also keeps the first
        // message behind the base header.
        EXPECT_GT(offset, previous);
        previous = offset;
        EXPECT_EQ(jhr.substr(offset, 4), std::string("JAM\0", 4));
        EXPECT_EQ(u32At(jhr, offset + offsetof(JamMessageHeader, messageNumber)), n + 1) << "message number";
    }
}

TEST_F(JamBaseCacheTest, ABaseReplacedByAnotherProgramIsOpenedAnew) {
    // This local name hides the fixture's base.
    const std::string base = dir.file("packed");
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", "first\r"), MessageSource::received));
    // A maintenance program writes a new base and renames it over the one we hold open.
    const std::string other = dir.file("fresh");
    ASSERT_TRUE(jamWriteMessage(jam(), other, message("A", "B", "s", "kept\r"), MessageSource::received));
    jam().closeAll();
    ASSERT_TRUE(
        jamWriteMessage(jam(), base, message("A", "B", "s", "first\r"), MessageSource::received));  // held open again
    // A rename changes only what the path refers to. The descriptors we hold still lead to the
    // replaced files, so a write that trusted them would vanish with those files.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        ASSERT_EQ(std::rename((other + ext).c_str(), (base + ext).c_str()), 0);
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", "second\r"), MessageSource::received));
    jam().closeAll();
    EXPECT_EQ(read(base, ".jdt"), "kept\rsecond\r") << "appended to the base on disk, not the replaced one";
    // The two are "kept" and "second"; both copies of "first" went with the replaced base.
    EXPECT_EQ(u32At(read(base, ".jhr"), 12), 2u);
}

TEST(JamOpenBaseLimit, FollowsTheDescriptorsBetweenFloorAndCap) {
    const struct {
        size_t descriptors, bases;
    } cases[] = {{0, 64}, {256, 64}, {512, 64}, {1024, 192}, {4096, 960}, {4352, 1024}, {65536, 1024}};
    for (const auto& c : cases) EXPECT_EQ(jamOpenBaseLimitFor(c.descriptors), c.bases) << c.descriptors;
}

TEST_F(JamBaseCacheTest, BasesUpToTheLimitStayOpenAndTheLeastRecentlyUsedGoesBeyondIt) {
    constexpr size_t kBases = 150;  // fits the descriptors of a soft limit of 1024 after the reserve
    if (jamOpenBaseLimitFor(raiseDescriptorLimit()) < kBases) GTEST_SKIP() << "too few descriptors";
    jam().setOpenLimit(kBases);
    const std::vector<std::string> bases = manyBases(kBases + 1);
    // The addresses serve as identity: a base that stayed open must be found again as the same
    // object.
    std::vector<const JamOpenBase*> held;
    for (size_t i = 0; i < kBases; ++i) {
        ASSERT_TRUE(jamWriteMessage(jam(), bases[i], message("A", "B", "s", "1\r"), MessageSource::received));
        held.push_back(&jam().current());
    }
    // One of them replaced on disk in the middle of the cache is opened anew; the others stay as they are.
    const std::string& replaced = bases[kBases / 2];
    // Moving the files away leaves nothing under the old name, so the next write there creates a
    // new base that holds only the second message.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        ASSERT_EQ(std::rename((replaced + ext).c_str(), (replaced + ".old" + ext).c_str()), 0);
    for (size_t i = 0; i < kBases; ++i) {
        ASSERT_TRUE(jamWriteMessage(jam(), bases[i], message("A", "B", "s", "2\r"), MessageSource::received));
        if (bases[i] == replaced) continue;
        EXPECT_EQ(&jam().current(), held[i]) << "reopened " << bases[i];
        EXPECT_EQ(jam().find(bases[i]), held[i]);
    }
    struct stat named {
    }, open{};
    ASSERT_EQ(::stat((replaced + ".jhr").c_str(), &named), 0);
    ASSERT_EQ(::fstat(jam().find(replaced)->jhr.fd(), &open), 0);
    // Equal inode numbers show that the open descriptor belongs to the file now under that name
    // and not to the one moved away.
    EXPECT_EQ(named.st_ino, open.st_ino);
    EXPECT_EQ(read(replaced, ".jdt"), "2\r");

    // bases[0] was used least recently, so one more base closes it and only it.
    ASSERT_TRUE(jamWriteMessage(jam(), bases[kBases], message("A", "B", "s", "1\r"), MessageSource::received));
    EXPECT_EQ(jam().find(bases[0]), nullptr);
    for (size_t i = 1; i <= kBases; ++i) EXPECT_NE(jam().find(bases[i]), nullptr) << bases[i];
    jam().closeAll();
    for (const std::string& b : bases) EXPECT_EQ(jam().find(b), nullptr);
    // The evicted base must have both of its messages on disk.
    EXPECT_EQ(read(bases[0], ".jdt"), "1\r2\r");
}
