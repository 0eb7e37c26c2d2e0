// Gathered appends: a flush writes what per-message appends wrote, places its messages behind another program's,
// flushes at its bounds, and a roll-back leaves nothing of what was only gathered or flushed since the commit.
#include <string>
#include <vector>

#include "jam_test_base.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/jam/jam_write.h"

namespace {

constexpr size_t kDateProcessed = 44;  // in a message header: the time of writing, not of the message

// The messages of a base as a reader finds them: through the index.
struct IndexedMessage {
    uint32_t number;
    std::string text;
};

class JamAppendBufferTest : public JamTest {
protected:
    std::string read(const std::string& name, const char* extension) const { return dir.read(name + extension); }

    std::vector<IndexedMessage> byIndex(const std::string& name) const {
        const std::string jhr = read(name, ".jhr"), jdx = read(name, ".jdx"), jdt = read(name, ".jdt");
        std::vector<IndexedMessage> found;
        for (size_t at = 0; at + 8 <= jdx.size(); at += 8) {
            const size_t header = u32At(jdx, at + 4);
            EXPECT_EQ(jhr.substr(header, 4), std::string("JAM\0", 4)) << "index record " << at / 8;
            if (::testing::Test::HasFailure()) return found;
            found.push_back({u32At(jhr, header + 48), jdt.substr(u32At(jhr, header + 60), u32At(jhr, header + 64))});
        }
        EXPECT_EQ(u32At(jhr, 12), found.size()) << "ActiveMsgs";
        return found;
    }

    // Message headers with their time of writing cleared, and the base header without its creation time.
    std::string comparableHeaders(const std::string& name) const {
        std::string jhr = read(name, ".jhr");
        jhr.replace(4, 4, 4, '\0');
        const std::string jdx = read(name, ".jdx");
        for (size_t at = 0; at + 8 <= jdx.size(); at += 8) jhr.replace(u32At(jdx, at + 4) + kDateProcessed, 4, 4, '\0');
        return jhr;
    }

    void write(JamBases& bases, const std::string& name, const std::string& text, MessageSource source) {
        ASSERT_TRUE(jamWriteMessage(bases, dir.file(name), message("A", "B", "s", text), source));
    }

    void track() {
        jamTrackAppends(
            jam(), CommitMode::quick, [](const JamBaseMark&) { return true; },
            [this](std::span<const JamPlannedAppend> appends) {
                flushes.push_back(appends.size());
                return true;
            });
    }

    std::vector<size_t> flushes;  // the appends of each flush's plan record
};

}  // namespace

TEST_F(JamAppendBufferTest, AFlushWritesTheBytesOfAppendsOneAtATime) {
    const std::vector<std::pair<std::string, MessageSource>> messages{
        {"\x01MSGID: 2:280/1 1\rfirst\r", MessageSource::received},
        {"second, with a longer text\r", MessageSource::local},
        {"third\rSEEN-BY: 280/1\r\x01PATH: 280/1\r", MessageSource::received}};
    JamBases single(jam().settings());
    for (const auto& [text, source] : messages) write(single, "single", text, source);
    single.closeAll();
    track();
    for (const auto& [text, source] : messages) write(jam(), "gathered", text, source);
    EXPECT_EQ(read("gathered", ".jdx"), "") << "nothing written before the flush";
    ASSERT_TRUE(jamFlushAppends(jam()));
    EXPECT_EQ(flushes, std::vector<size_t>{3});
    jamStopTracking(jam());
    jam().closeAll();
    EXPECT_EQ(read("gathered", ".jdt"), read("single", ".jdt"));
    EXPECT_EQ(read("gathered", ".jdx"), read("single", ".jdx"));
    EXPECT_EQ(comparableHeaders("gathered"), comparableHeaders("single"));
    EXPECT_EQ(dir.read("echomail.jam"), dir.file("single") + " 2\r\n" + dir.file("gathered") + " 2\r\n");
}

// Another program appends between two of our flushes: our second flush goes behind its messages.
TEST_F(JamAppendBufferTest, AnotherWriterBetweenTwoFlushesKeepsItsMessages) {
    track();
    write(jam(), "fido", "ours 1\r", MessageSource::received);
    write(jam(), "fido", "ours 2\r", MessageSource::received);
    ASSERT_TRUE(jamFlushAppends(jam()));
    write(jam(), "fido", "ours 3\r", MessageSource::received);
    {
        JamBases other(jam().settings());
        write(other, "fido", "theirs 1\r", MessageSource::local);
        write(other, "fido", "theirs 2\r", MessageSource::local);
    }
    write(jam(), "fido", "ours 4\r", MessageSource::received);
    ASSERT_TRUE(jamFlushAppends(jam()));
    jamStopTracking(jam());
    jam().closeAll();
    const std::vector<IndexedMessage> found = byIndex("fido");
    const std::vector<std::string> want{"ours 1\r", "ours 2\r", "theirs 1\r", "theirs 2\r", "ours 3\r", "ours 4\r"};
    ASSERT_EQ(found.size(), want.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].text, want[i]);
        EXPECT_EQ(found[i].number, i + 1) << "numbers follow the index";
    }
    EXPECT_EQ(dir.read("echomail.jam"), dir.file("fido") + " 3\r\n" + dir.file("fido") + " 4\r\n");
}

TEST_F(JamAppendBufferTest, ABaseOrAllBasesReachingTheirBoundAreFlushed) {
    track();
    jam().gathered().bounds = {.perBase = 150, .total = 100000};
    write(jam(), "fido", "one\r", MessageSource::received);
    EXPECT_EQ(read("fido", ".jdx").size(), 0u);
    write(jam(), "fido", "two\r", MessageSource::received);  // two headers are past 150 bytes
    EXPECT_EQ(read("fido", ".jdx").size(), 16u);
    EXPECT_EQ(flushes, std::vector<size_t>{2});

    jam().gathered().bounds = {.perBase = 100000, .total = 250};
    write(jam(), "fido", "three\r", MessageSource::received);
    write(jam(), "other", "four\r", MessageSource::received);
    EXPECT_EQ(read("other", ".jdx").size(), 0u);
    write(jam(), "other", "five\r", MessageSource::received);  // all bases together are past 250 bytes
    EXPECT_EQ(read("fido", ".jdx").size(), 24u);
    EXPECT_EQ(read("other", ".jdx").size(), 16u);
    EXPECT_EQ(jam().gathered().bytes, 0u);
    jamStopTracking(jam());
}

// A failed packet: what was flushed since the commit is cut back, what was only gathered never reaches the disk.
TEST_F(JamAppendBufferTest, ARollBackLeavesNoTraceOfGatheredOrFlushedAppends) {
    write(jam(), "fido", "committed\r", MessageSource::local);
    jam().closeAll();
    const std::string jhr = read("fido", ".jhr"), jdt = read("fido", ".jdt"), jdx = read("fido", ".jdx");
    const std::string list = dir.read("echomail.jam");
    track();
    jam().gathered().bounds.perBase = 150;
    write(jam(), "fido", "flushed 1\r", MessageSource::local);
    write(jam(), "fido", "flushed 2\r", MessageSource::local);
    write(jam(), "fido", "gathered\r", MessageSource::local);
    write(jam(), "other", "gathered elsewhere\r", MessageSource::received);
    ASSERT_EQ(flushes, std::vector<size_t>{2});
    EXPECT_TRUE(jamRollBackAppends(jam()));
    ASSERT_TRUE(jamFlushAppends(jam())) << "nothing is left to write";
    jamStopTracking(jam());
    jam().closeAll();
    EXPECT_EQ(read("fido", ".jdt"), jdt);
    EXPECT_EQ(read("fido", ".jdx"), jdx);
    EXPECT_EQ(read("fido", ".jhr").substr(12), jhr.substr(12)) << "all but the ModCounter";
    EXPECT_EQ(dir.read("echomail.jam"), list);
    EXPECT_EQ(read("other", ".jdx"), "");
}
