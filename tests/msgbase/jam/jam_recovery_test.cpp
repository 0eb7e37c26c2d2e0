// Cutting a base back after a kill: only what this system appended since its mark goes, and messages that another
// program appended behind ours stay (ours are then marked deleted instead).
#include <cstring>
#include <vector>

#include "jam_test_base.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_write.h"
#include "support/toss_samples.h"

namespace {

// oursTorn: killed after the text was written, before the header, index and base header; oursUnindexed: killed
// after the header, before the index; oursLost: killed before any of its (long) text was written, so that a short
// message of another program fits in its place; otherRewrite: another program rewrote the committed message's
// header behind ours and pointed its index record there (the index keeps its length).
enum class Writer { ours, oursTorn, oursUnindexed, oursLost, other, otherRewrite };

struct RecoveryCase {
    const char* name;
    std::vector<Writer> after;  // appends after the mark, in order
    std::vector<std::string> left;
    uint32_t ownDeleted;
    uint32_t othersKept;
};

class JamCommittedTest : public JamTest {
protected:
    // One message, committed: the mark a recovery cuts back to.
    JamBaseMark commitOne() {
        EXPECT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", "committed\r"), MessageSource::received));
        jam().closeAll();
        return {base, size(".jhr"), size(".jdt"), size(".jdx"), {}, -1, 1, u32At(file(".jhr"), 8)};
    }
    int64_t size(const char* extension) const { return static_cast<int64_t>(file(extension).size()); }
};

class JamRecoveryTest : public JamCommittedTest, public ::testing::WithParamInterface<RecoveryCase> {
protected:
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        for (const StoredMessage& m : jamMessages(base)) found.push_back(m.text);
        return found;
    }
    void rewriteFirstHeader() {
        File jhr, jdx;
        ASSERT_TRUE(jhr.open(base + ".jhr", kOpenReadWrite) && jdx.open(base + ".jdx", kOpenReadWrite));
        JamIndexRecord index{};
        ASSERT_TRUE(jdx.readFullyAt(&index, sizeof index, 0));
        JamMessageHeader header{};
        ASSERT_TRUE(jamReadHeaderOnly(jhr, index.hdrOffset, header));
        std::vector<char> whole(sizeof header + header.subfieldLen);
        ASSERT_TRUE(jhr.readFullyAt(whole.data(), whole.size(), index.hdrOffset));
        header.attribute |= kJamAttrRead;
        std::memcpy(whole.data(), &header, sizeof header);
        const int64_t end = jhr.size();
        ASSERT_TRUE(jhr.writeFullyAt(whole.data(), whole.size(), end));
        const uint32_t old = index.hdrOffset;
        index.hdrOffset = static_cast<uint32_t>(end);
        ASSERT_TRUE(jdx.writeFullyAt(&index, sizeof index, 0));
        header.attribute |= kJamAttrDeleted;  // the copy left behind
        ASSERT_TRUE(jamWriteHeaderOnly(jhr, old, header));
    }
    void tear(const JamPlannedAppend& last, Writer w) {
        jam().closeAll();
        File jhr, jdx, jdt;
        ASSERT_TRUE(jhr.open(base + ".jhr", kOpenReadWrite) && jdx.open(base + ".jdx", kOpenReadWrite) &&
                    jdt.open(base + ".jdt", kOpenReadWrite));
        ASSERT_TRUE(jdx.truncate(last.jdxOffset));
        if (w != Writer::oursUnindexed) {
            ASSERT_TRUE(jhr.truncate(last.jhrOffset));
        }
        if (w == Writer::oursLost) {
            ASSERT_TRUE(jdt.truncate(last.jdtOffset));
        }
        JamBaseHeader header;
        ASSERT_TRUE(jamReadBaseHeader(jhr, header));
        --header.activeMsgs;
        --header.modCounter;
        ASSERT_TRUE(jamWriteBaseHeader(jhr, header));
    }
};

}  // namespace

TEST_P(JamRecoveryTest, CutsBackOnlyOurAppends) {
    const RecoveryCase& c = GetParam();
    // Where the last commit left it (the first touch says the same when we appended).
    const JamBaseMark mark = commitOne();
    std::vector<JamBaseMark> touched;
    std::vector<JamPlannedAppend> planned;
    jamTrackAppends(
        jam(), CommitMode::quick,
        [&](const JamBaseMark& mark) {
            touched.push_back(mark);
            return true;
        },
        [&](std::span<const JamPlannedAppend> flushed) {
            planned.insert(planned.end(), flushed.begin(), flushed.end());
            return true;
        });
    JamBases other(jam().settings());  // a reader's own bases
    int n = 0;
    for (Writer w : c.after) {
        std::string text = (w == Writer::other ? "other " : "ours ") + std::to_string(++n) + "\r";
        if (w == Writer::oursLost) text += std::string(200, 'x') + "\r";
        if (w == Writer::otherRewrite) {
            jam().closeAll();
            rewriteFirstHeader();
        } else if (w != Writer::other) {
            ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "s", text), MessageSource::received));
            ASSERT_TRUE(jamFlushAppends(jam()));  // tracked appends are gathered: each is flushed alone here
            if (w != Writer::ours) tear(planned.back(), w);
        } else {
            jam().closeAll();
            ASSERT_TRUE(jamWriteMessage(other, base, message("Sysop", "All", "s", text), MessageSource::local));
            other.closeAll();
        }
    }
    jamStopTracking(jam());
    jam().closeAll();
    for (const JamBaseMark& t : touched) EXPECT_EQ(t.jhrSize, mark.jhrSize);

    const JamCutBackResult result = jamCutBack(jam(), mark, planned);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.ownDeleted, c.ownDeleted);
    EXPECT_EQ(result.othersKept, c.othersKept);
    EXPECT_EQ(texts(), c.left);
    EXPECT_EQ(u32At(file(".jhr"), 12), c.left.size()) << "ActiveMsgs";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JamRecoveryTest,
    ::testing::Values(
        RecoveryCase{"OursOnly", {Writer::ours, Writer::ours}, {"committed\r"}, 0, 0},
        RecoveryCase{"OursTorn", {Writer::ours, Writer::oursTorn}, {"committed\r"}, 0, 0},
        RecoveryCase{"OtherAfterOurs", {Writer::ours, Writer::ours, Writer::other}, {"committed\r", "other 3\r"}, 2, 1},
        RecoveryCase{
            "OtherAfterTorn", {Writer::ours, Writer::oursTorn, Writer::other}, {"committed\r", "other 3\r"}, 1, 1},
        RecoveryCase{"OursUnindexed", {Writer::ours, Writer::oursUnindexed}, {"committed\r"}, 0, 0},
        RecoveryCase{"OtherAfterUnindexed",
                     {Writer::ours, Writer::oursUnindexed, Writer::other},
                     {"committed\r", "other 3\r"},
                     2,
                     1},
        RecoveryCase{
            "OtherInPlaceOfLost", {Writer::ours, Writer::oursLost, Writer::other}, {"committed\r", "other 3\r"}, 1, 1},
        RecoveryCase{"OtherRewroteAHeaderBehindOurs", {Writer::ours, Writer::otherRewrite}, {"committed\r"}, 1, 0},
        RecoveryCase{"OtherOnly", {Writer::other, Writer::other}, {"committed\r", "other 1\r", "other 2\r"}, 0, 2}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

// A recovery killed after it cut the files but before it wrote the base header: the next one writes it.
TEST_F(JamCommittedTest, RecoveryStoppedBeforeTheHeaderIsCompletedByTheNext) {
    const JamBaseMark mark = commitOne();
    {
        File jhr;
        ASSERT_TRUE(jhr.open(base + ".jhr", kOpenReadWrite));
        JamBaseHeader header;
        ASSERT_TRUE(jamReadBaseHeader(jhr, header));
        header.activeMsgs = 30;  // what the killed run's appends had counted
        ASSERT_TRUE(jamWriteBaseHeader(jhr, header));
    }
    const JamCutBackResult result = jamCutBack(jam(), mark, {});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(u32At(file(".jhr"), 12), 1u) << "ActiveMsgs";
    EXPECT_EQ(jamMessages(base).size(), 1u);
}
