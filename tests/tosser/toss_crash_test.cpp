// Toss runs that end without warning: killed (SIGKILL) or hit by a failing write at a point chosen from a seed,
// then tossed again until the inbound directory is empty. Afterwards every message is stored exactly once, every
// link got it exactly once, and the duplicate database knows all of them. Also: SIGTERM ends a run the orderly
// way, and a torn journal record is ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "platform/fault_hook.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/message_builder.h"
#include "toss_system.h"
#include "tosser/commit/commit_journal.h"

namespace {

const FtnAddress kLinkD{2, 5020, 4, 0};
constexpr int kPackets = 80;
constexpr int kEchoPerPacket = 30;
constexpr const char* kIdPrefix = "crash-id-";
constexpr const char* kReaderText = "written in a reader ";

// The number behind kIdPrefix in a text, -1 when there is none.
long messageId(const std::string& text) {
    const size_t at = text.find(kIdPrefix);
    if (at == std::string::npos) return -1;
    return std::strtol(text.c_str() + at + std::char_traits<char>::length(kIdPrefix), nullptr, 10);
}

struct FaultEnvironment {
    explicit FaultEnvironment(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultEnvironment() { unsetenv("TOLVO_FAULT"); }
};

struct Expected {
    FtnAddress from;
    std::string tag;
};

// Four links exchanging mail in two Hudson and two JAM areas that all of them take; some netmail for the sysop.
class TossCrashTest : public ::testing::Test {
protected:
    TossSystem s;
    std::vector<FtnAddress> links{kLinkA, kLinkB, kLinkC, kLinkD};
    std::vector<std::string> tags{"HUD.ONE", "HUD.TWO", "JAM.ONE", "JAM.TWO"};
    std::map<long, Expected> echo;  // id -> sender and area
    std::vector<long> netmail;
    std::vector<std::pair<std::string, std::string>> echoPackets;  // name, contents: for the duplicate test
    // A packet whose delete failed after its commit is tossed again: its messages are duplicates then.
    bool disposalFailed = false;
    std::map<std::string, int> readerTexts;  // written by another program into JAM.ONE, stored once each

    // What a reader or BBS does between two runs: appends a local message to JAM.ONE.
    void writeInReader() {
        JamSettings settings;
        settings.messageBaseDir = s.path("msgbase/");
        JamBases reader(settings);
        const std::string text = kReaderText + std::to_string(readerTexts.size()) + "\r";
        MessageRecord m = makeMessage({.from = "Test Sysop", .to = "All", .subject = "local", .text = text}, 64);
        ASSERT_TRUE(jamWriteMessage(reader, s.path("msgbase/jamone"), m, MessageSource::local));
        readerTexts[text] = 0;
    }

    void SetUp() override {
        if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
        for (const FtnAddress& link : links) s.addNode(link);
        std::vector<ExportEntry> all;
        for (const FtnAddress& link : links) all.push_back(exportTo(link));
        s.addArea({.tag = tags[0], .board = 10, .exports = all});
        s.addArea({.tag = tags[1], .board = 11, .exports = all});
        s.addArea({.tag = tags[2], .jam = s.path("msgbase/jamone"), .exports = all});
        s.addArea({.tag = tags[3], .jam = s.path("msgbase/jamtwo"), .exports = all});
        s.config().maxPktSizeKb = 40;  // outbound packets are finished for their size in the middle of the run
        s.write();
        long id = 0;
        for (int p = 0; p < kPackets; ++p) {
            const FtnAddress from = links[static_cast<size_t>(p) % links.size()];
            std::vector<PackedMessageSample> messages;
            for (int m = 0; m < kEchoPerPacket; ++m, ++id) {
                const std::string& tag = tags[static_cast<size_t>(id) % tags.size()];
                PackedMessageSample sample = echoMessage(tag, kIdPrefix + std::to_string(id) + " text", from);
                const size_t msgid = sample.text.find("\x01MSGID: ");
                const size_t end = sample.text.find('\r', msgid);
                sample.text.replace(msgid, end - msgid, "\x01MSGID: " + formatAddress(from) + " " + std::to_string(id));
                messages.push_back(sample);
                echo[id] = {from, tag};
            }
            char name[16];
            std::snprintf(name, sizeof name, "%08x.pkt", p + 1);
            const std::string contents = packetFile(type2PlusHeader(from, kUs), messages);
            echoPackets.emplace_back(name, contents);
            s.dir.write(std::string("inbound/") + name, contents);
            if (p % 8 == 0) {
                const long nid = 1000000 + p;
                std::snprintf(name, sizeof name, "%08x.pkt", 0x1000 + p);
                s.dropPacket("inbound/", name, type2PlusHeader(from, kUs),
                             {netMessage(from, kUs, "Test Sysop", kIdPrefix + std::to_string(nid))});
                netmail.push_back(nid);
            }
        }
    }

    std::vector<std::string> inboundPackets() const {
        std::vector<std::string> names;
        for (const std::string& name : s.filesIn("inbound/"))
            if (matchFileMask("*.pkt", name)) names.push_back(name);
        return names;
    }

    // Runs with a fault plan each until the inbound directory is empty, then once more without one.
    int tossUntilEmpty(const std::string& kind, unsigned seed, unsigned maxOperation) {
        // Another seed can be tried with TOLVO_CRASH_SEED; the failing one is in the test's output.
        if (const char* other = std::getenv("TOLVO_CRASH_SEED"))
            seed = static_cast<unsigned>(std::strtoul(other, nullptr, 10));
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<unsigned> at(1, maxOperation);
        int faults = 0;
        for (int run = 0; run < 500 && !inboundPackets().empty(); ++run) {
            const unsigned n = at(random);
            ProgramResult r;
            {
                FaultEnvironment fault(kind + ":" + std::to_string(n));
                r = s.toss();
            }
            // 50: the Hudson merge at the end failed; its files wait for the next run.
            if (r.exitCode == 128 + SIGKILL || r.exitCode == 1 || r.exitCode == 50)
                ++faults;
            else
                EXPECT_EQ(r.exitCode, 0) << "fault at " << n << "\n" << r.output;
            if (has(r.output, "Delete Failed!")) disposalFailed = true;
            // A run killed while it bundled leaves the node's busy flag; the mailer's stale-flag clean-up (or
            // the sysop) removes it.
            if (r.exitCode == 128 + SIGKILL)
                deleteMatching(s.path("outbound/"), [](std::string_view name) { return matchFileMask("*.bsy", name); });
            if (::testing::Test::HasFailure()) return faults;
        }
        const ProgramResult last = s.toss();
        EXPECT_EQ(last.exitCode, 0) << last.output;
        EXPECT_TRUE(inboundPackets().empty());
        return faults;
    }

    void expectEachOnce() {
        std::map<long, int> stored;
        auto count = [&](const std::vector<StoredMessage>& messages, const std::string& tag) {
            for (const StoredMessage& m : messages) {
                if (auto reader = readerTexts.find(m.text); reader != readerTexts.end()) {
                    ++reader->second;
                    continue;
                }
                const long id = messageId(m.text);
                ASSERT_GE(id, 0);
                ASSERT_TRUE(echo.count(id)) << id;
                EXPECT_EQ(echo[id].tag, tag) << id;
                ++stored[id];
            }
        };
        count(s.hudson(10), tags[0]);
        count(s.hudson(11), tags[1]);
        count(s.jam(s.path("msgbase/jamone")), tags[2]);
        count(s.jam(s.path("msgbase/jamtwo")), tags[3]);
        EXPECT_TRUE(s.hudson(kTestBadBoard).empty());
        if (!disposalFailed) {
            EXPECT_TRUE(s.hudson(kTestDupBoard).empty());
        }
        for (const auto& [id, expected] : echo) EXPECT_EQ(stored[id], 1) << "message " << id;
        for (const auto& [text, times] : readerTexts) EXPECT_EQ(times, 1) << text;

        // Every link gets every message that it did not send, once.
        std::map<std::pair<long, std::string>, int> sent;
        for (const StoredMessage& m : s.packetMessages("outbound/")) {
            const long id = messageId(m.text);
            ASSERT_GE(id, 0);
            ++sent[{id, formatAddress(m.destination)}];
        }
        for (const auto& [id, expected] : echo)
            for (const FtnAddress& link : links) {
                const int want = link == expected.from ? 0 : 1;
                EXPECT_EQ((sent[{id, formatAddress(link)}]), want) << "message " << id << " to " << formatAddress(link);
            }
        for (const std::string& name : s.filesIn("outbound/"))
            EXPECT_TRUE(matchFileMask("*.pkt", name) || matchFileMask("*.?lo", name)) << name;

        std::map<long, int> netmailStored;
        for (const StoredMessage& m : s.msgFiles("netmail/")) ++netmailStored[messageId(m.text)];
        for (long id : netmail) {
            // A netmail packet that could not be deleted after its commit is tossed again: netmail has no
            // duplicate check, so it may be there twice then (never lost).
            if (disposalFailed) {
                EXPECT_GE(netmailStored[id], 1) << "netmail " << id;
                EXPECT_LE(netmailStored[id], 2) << "netmail " << id;
            } else {
                EXPECT_EQ(netmailStored[id], 1) << "netmail " << id;
            }
        }
        EXPECT_FALSE(s.exists("tolvo.jnl"));
    }

    // The same echomail again: every message is a duplicate and nothing is stored or sent anew.
    void expectDuplicatesKnown() {
        const size_t before = s.packetMessages("outbound/").size();
        const size_t dupsBefore = s.hudson(kTestDupBoard).size();
        for (const auto& [name, contents] : echoPackets) s.dir.write("inbound/" + name, contents);
        const ProgramResult r = s.toss();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(s.hudson(kTestDupBoard).size() - dupsBefore, echo.size());
        EXPECT_EQ(s.packetMessages("outbound/").size(), before);
    }
};

TEST_F(TossCrashTest, KilledAtRandomWritesLosesAndDoublesNothing) {
    const int kills = tossUntilEmpty("kill", 20240305, 100);
    EXPECT_GE(kills, 50);
    expectEachOnce();
    expectDuplicatesKnown();
}

class TossWriteFailureTest : public TossCrashTest, public ::testing::WithParamInterface<unsigned> {};

// More seeds, more fault points; 213 and 250 meet committed netmail whose rename to its final name fails.
INSTANTIATE_TEST_SUITE_P(Seeds, TossWriteFailureTest, ::testing::Values(424242u, 213u, 250u));

TEST_P(TossWriteFailureTest, WriteFailuresAtRandomPointsLoseAndDoubleNothing) {
    const int failures = tossUntilEmpty("fail", GetParam(), 75);
    EXPECT_GE(failures, 50);
    expectEachOnce();
    expectDuplicatesKnown();
}

TEST_F(TossCrashTest, TermSignalEndsTheRunInOrder) {
    ProgramResult r;
    {
        FaultEnvironment fault("term:350");
        r = s.toss();
    }
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Stopped by signal 15")) << r.output;
    EXPECT_FALSE(s.exists("tolvo.jnl")) << "an orderly end completes what the journal covers";
    EXPECT_FALSE(inboundPackets().empty());
    EXPECT_LT(inboundPackets().size(), static_cast<size_t>(kPackets));
    for (const std::string& name : s.filesIn("outbound/")) EXPECT_FALSE(matchFileMask("*.tmp", name)) << name;
    EXPECT_TRUE(isRegularFile(s.path("tolvo32.dup")));
    // The lock is free and the rest is tossed.
    const ProgramResult again = s.toss();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(has(again.output, "Recovering"));
    expectEachOnce();
    expectDuplicatesKnown();
}

// A reader appends to a JAM base after a kill that left our uncommitted messages on the disk: the recovery keeps
// its messages and drops only ours.
TEST_F(TossCrashTest, MessagesWrittenByAnotherProgramAfterAKillAreKept) {
    writeInReader();  // one before the run, too
    // Appends are gathered and written at the commit, so the place looked for is a few operations after JAM.ONE's
    // flush and before the first commit record. Every try starts from the same copy of the system: a coarse pass
    // finds the first try past the commit, a fine one the place before it.
    const std::string root = s.path("");
    const std::string copy = root.substr(0, root.size() - 1) + "-copy";
    ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
    enum class Reached { before, written, committed };
    std::string output;
    auto killAt = [&](unsigned at) {
        EXPECT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", root, copy}).succeeded());
        ProgramResult r;
        {
            FaultEnvironment fault("kill:" + std::to_string(at));
            r = s.toss();
        }
        output += r.output;
        if (r.exitCode == 0 || !s.exists("tolvo.jnl")) return Reached::committed;
        EXPECT_EQ(r.exitCode, 128 + SIGKILL) << r.output;
        const JournalState state = foldJournal(readJournalRecords(s.path("tolvo.jnl")));
        if (state.lastCommit) return Reached::committed;
        // Planned and written (the index is longer than at the mark) but not committed.
        for (const JamBaseMark& m : state.jamBases)
            if (m.basePath.ends_with("jamone") &&
                static_cast<int64_t>(s.dir.read("msgbase/jamone.jdx").size()) > m.jdxSize &&
                std::any_of(state.jamAppends.begin(), state.jamAppends.end(),
                            [&](const JamPlannedAppend& a) { return a.basePath == m.basePath; }))
                return Reached::written;
        return Reached::before;
    };
    constexpr unsigned kStride = 32;
    unsigned at = kStride;
    Reached reached = Reached::before;
    while (at < 20000 && (reached = killAt(at)) == Reached::before) at += kStride;
    for (unsigned fine = at - kStride + 1; reached == Reached::committed && fine < at; ++fine) reached = killAt(fine);
    ASSERT_EQ(reached, Reached::written) << output;
    writeInReader();

    const ProgramResult last = s.toss();
    ASSERT_EQ(last.exitCode, 0) << last.output;
    output += last.output;
    EXPECT_TRUE(has(output, "messages of another program kept")) << output;
    EXPECT_TRUE(has(output, " uncommitted of ours marked deleted")) << output;
    EXPECT_EQ(readerTexts.size(), 2u);
    expectEachOnce();
    static_cast<void>(runProgram({"rm", "-rf", copy}));
}

TEST_F(TossCrashTest, TornLastJournalRecordIsIgnored) {
    {
        FaultEnvironment fault("kill:500");
        EXPECT_EQ(s.toss().exitCode, 128 + SIGKILL);
    }
    ASSERT_TRUE(s.exists("tolvo.jnl"));
    // A record whose write was cut short: its head promises more than is there.
    const std::string journal = s.path("tolvo.jnl");
    const size_t records = readJournalRecords(journal).size();
    const std::string torn("\x40\x00\x00\x00\x12\x34\x56\x78\x03partial", 16);
    {
        File file;
        ASSERT_TRUE(file.open(journal, kOpenWrite | kOpenAppend));
        ASSERT_TRUE(file.writeFully(torn.data(), torn.size()));
    }
    EXPECT_EQ(readJournalRecords(journal).size(), records);
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Recovering an interrupted run")) << r.output;
    expectEachOnce();
}

TEST(CommitJournalTest, RecordsUpToADamagedOneAreRead) {
    TempDir dir;
    const std::string path = dir.file("tolvo.jnl");
    CommitJournal journal;
    ASSERT_TRUE(journal.open(path, CommitMode::durable));
    JournalBegin begin;
    begin.runStart = 1234;
    begin.packets = {{"/out/00000001.tmp", 100}};
    ASSERT_TRUE(journal.append(encodeJournalBegin(begin)));
    JournalCommit commit;
    commit.inbound = {{"/in/1.pkt", {}, false}};
    commit.packets = {{"/out/00000001.tmp", 200}, {"/out/00000002.tmp", 58}};
    commit.jamBases = {{"/base/a", 1024, 10, 8, {}, -1, 1, 1}};
    commit.dupKeys = {{0xDEADBEEF, 7}};
    ASSERT_TRUE(journal.append(encodeJournalCommit(commit)));
    commit.inbound = {{"/in/2.pkt", {}, false}, {"/in/3.pkt", {}, false}};
    commit.packets = {{"/out/00000001.tmp", 300}};
    commit.dupKeys = {{0x12345678, 9}};
    ASSERT_TRUE(journal.append(encodeJournalCommit(commit)));

    const JournalState whole = foldJournal(readJournalRecords(path));
    EXPECT_EQ(whole.records, 3u);
    EXPECT_EQ(whole.runStart, 1234);
    ASSERT_EQ(whole.packets.size(), 2u);
    EXPECT_EQ(whole.packets[0].length, 300u);
    EXPECT_EQ(whole.dupKeys.size(), 2u);
    ASSERT_TRUE(whole.lastCommit);
    ASSERT_EQ(whole.lastCommit->inbound.size(), 2u);
    EXPECT_EQ(whole.lastCommit->inbound[1].path, "/in/3.pkt");

    // A flipped byte in the last record, then the record cut short: either way the first two stand.
    const std::string bytes = dir.read("tolvo.jnl");
    for (const std::string& damaged :
         {bytes.substr(0, bytes.size() - 1) + static_cast<char>(bytes.back() ^ 1), bytes.substr(0, bytes.size() - 3)}) {
        dir.write("tolvo.jnl", damaged);
        const JournalState state = foldJournal(readJournalRecords(path));
        EXPECT_EQ(state.records, 2u);
        ASSERT_TRUE(state.lastCommit);
        ASSERT_EQ(state.lastCommit->inbound.size(), 1u);
        EXPECT_EQ(state.lastCommit->inbound[0].path, "/in/1.pkt");
        EXPECT_EQ(state.packets[0].length, 200u);
        EXPECT_EQ(state.dupKeys.size(), 1u);
    }
}

// The recovery restores the keys of a killed run with their identities, or a key shared by two messages would
// make the second a duplicate of the first.
TEST(CommitJournalTest, DuplicateKeysKeepTheirIdentities) {
    TempDir dir;
    const std::string path = dir.file("tolvo.jnl");
    CommitJournal journal;
    ASSERT_TRUE(journal.open(path, CommitMode::quick));
    JournalCommit commit;
    commit.inbound = {{"/in/1.pkt", {}, false}};
    commit.dupKeys = {{0x52000001, 1, 0x0123456789ABCDEFu}, {0x52000001, 1, 0xFEDCBA9876543210u}, {7, 2, 0}};
    ASSERT_TRUE(journal.append(encodeJournalCommit(commit)));
    const JournalState state = foldJournal(readJournalRecords(path));
    ASSERT_EQ(state.dupKeys.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(state.dupKeys[i].key, commit.dupKeys[i].key) << i;
        EXPECT_EQ(state.dupKeys[i].bucket, commit.dupKeys[i].bucket) << i;
        EXPECT_EQ(state.dupKeys[i].identity, commit.dupKeys[i].identity) << i;
    }
}

// The appends planned since a base's last commit are what recovery may cut; a commit of the base covers those
// before it, and a plan at an offset planned before (after a roll-back) replaces the plans from there on.
TEST(CommitJournalTest, PlannedAppendsSinceTheLastCommitOfTheirBase) {
    auto plan = [](const char* base, int64_t at) {
        const JamPlannedAppend append{base, at, at * 2, at / 8, 100, 10, static_cast<uint32_t>(at), 0xABCD};
        return encodeJournalJamAppends({&append, 1});
    };
    JournalCommit commitA;
    commitA.jamBases = {{"/a", 1124, 200, 8, {}, -1, 1, 1}};
    const JournalState state =
        foldJournal({encodeJournalBegin({}), plan("/a", 1024), plan("/b", 1024), encodeJournalCommit(commitA),
                     plan("/a", 1124), plan("/a", 1224), plan("/b", 1124), plan("/b", 1024)});
    EXPECT_EQ(state.records, 8u);
    std::vector<std::pair<std::string, int64_t>> left;
    for (const JamPlannedAppend& a : state.jamAppends) left.emplace_back(a.basePath, a.jhrOffset);
    const std::vector<std::pair<std::string, int64_t>> want{{"/a", 1124}, {"/a", 1224}, {"/b", 1024}};
    EXPECT_EQ(left, want);
    EXPECT_EQ(state.jamAppends[0].jdtOffset, 2248);
    EXPECT_EQ(state.jamAppends[0].msgIdCrc, 0xABCDu);
}

}  // namespace
