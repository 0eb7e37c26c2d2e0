// The duplicate database as "TolvoW64 Toss" writes it back: the changed pages in place leave the files the whole
// rewrite (TOLVO_DUP_WRITE=whole) leaves, and a toss killed at any operation of that write-back, then run again,
// leaves them too, with every message once and every copy a duplicate.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fault_hook.h"
#include "platform/process.h"
#include "support/fault_environment.h"
#include "support/message_builder.h"
#include "tosser/dupe/dupe_file_layout.h"
#include "tosser/dupe/dupe_page_journal.h"
#include "tosser/toss_system.h"

namespace {

std::vector<PackedMessageSample> echoes(int first, int count) {
    std::vector<PackedMessageSample> messages;
    for (int i = first; i < first + count; ++i)
        messages.push_back(echoMessage("JAM.ECHO", "write-back message " + std::to_string(i), kLinkA));
    return messages;
}

void setUpSystem(TossSystem& s) {
    s.addNode(kLinkA, "SECRET");
    s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = {}});
    s.config().dupRecsK = 64;  // four buckets a page: a few messages change a few pages
    s.write();
}

PacketHeader fromA() { return type2PlusHeader(kLinkA, kUs, "SECRET"); }

std::string dupFiles(const TossSystem& s) { return s.dir.read(kDupFileName) + s.dir.read(kDupIdentityFileName); }

class WholeWriteBack {
public:
    WholeWriteBack() { setenv("TOLVO_DUP_WRITE", "whole", 1); }
    ~WholeWriteBack() { unsetenv("TOLVO_DUP_WRITE"); }
};

}  // namespace

TEST(TossDupeWriteBack, TossesLeaveTheFilesOfTheWholeRewrite) {
    TossSystem inPlace, whole;
    setUpSystem(inPlace);
    setUpSystem(whole);
    // Each packet brings a copy of one message of the packet before; the large one changes most pages.
    const std::vector<std::vector<PackedMessageSample>> packets = {echoes(0, 3),   echoes(2, 1),   echoes(2, 6),
                                                                   echoes(7, 400), echoes(406, 2), echoes(0, 1)};
    size_t duplicates = 0;
    for (size_t n = 0; n < packets.size(); ++n) {
        const std::string name = std::to_string(10000000 + n) + ".pkt";
        for (TossSystem* s : {&inPlace, &whole}) {
            s->dropPacket("inbound/", name, fromA(), packets[n]);
            std::optional<WholeWriteBack> env;
            if (s == &whole) env.emplace();
            const ProgramResult r = s->toss();
            ASSERT_EQ(r.exitCode, 0) << r.output;
        }
        ASSERT_EQ(inPlace.dir.read(kDupFileName), whole.dir.read(kDupFileName)) << "toss " << n;
        ASSERT_EQ(inPlace.dir.read(kDupIdentityFileName), whole.dir.read(kDupIdentityFileName)) << "toss " << n;
        EXPECT_FALSE(inPlace.exists(kDupJournalFileName)) << "toss " << n;
        duplicates += n == 0 ? 0 : 1;
        EXPECT_EQ(inPlace.hudson(kTestDupBoard).size(), duplicates) << "toss " << n;
    }
    EXPECT_EQ(whole.hudson(kTestDupBoard).size(), duplicates);
}

// The write-back is the last work of the toss but for the end of its journal: the sweep kills each of the last
// operations, from a copy of the system each time. Where the kill leaves it, the next run completes the journal
// or restores the keys from the toss's own journal; the files come out as an uncut toss writes them.
TEST(TossDupeWriteBack, AKillAtEveryOperationOfTheWriteBackLosesNoKeyAndRefusesNoMessage) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    TossSystem s;
    setUpSystem(s);
    s.dropPacket("inbound/", "00000001.pkt", fromA(), echoes(0, 4));
    ASSERT_EQ(s.toss().exitCode, 0);
    s.dropPacket("inbound/", "00000002.pkt", fromA(), echoes(3, 8));  // one a copy
    const std::string root = s.path("");
    const std::string copy = root.substr(0, root.size() - 1) + "-copy";
    ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
    auto restore = [&] {
        ASSERT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", root, copy}).succeeded());
    };
    const std::string before = dupFiles(s);

    ASSERT_EQ(s.toss().exitCode, 0);
    const std::string after = dupFiles(s);
    ASSERT_NE(after, before);
    const size_t stored = s.jam(s.path("msgbase/jamecho")).size();
    ASSERT_EQ(stored, 11u);

    auto killedAt = [&](unsigned at) {
        restore();
        FaultEnvironment fault("kill:" + std::to_string(at));
        const ProgramResult r = s.toss();
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 128 + SIGKILL) << r.output;
        return r.exitCode != 0;
    };
    // Where a kill leaves the files: as before the toss, as after it, or with the journal standing.
    enum class Left { before, journal, after };
    auto leftAt = [&](unsigned at) {
        if (!killedAt(at)) return Left::after;
        if (s.exists(kDupJournalFileName)) return Left::journal;
        return dupFiles(s) == after ? Left::after : Left::before;
    };
    // The first operation past the write-back, by halves: the toss ends some operations after it.
    unsigned low = 1, high = 4096;  // low before it, high past it
    ASSERT_EQ(leftAt(low), Left::before);
    ASSERT_FALSE(killedAt(high)) << "the toss ends before";
    while (high - low > 1) {
        const unsigned middle = (low + high) / 2;
        (leftAt(middle) == Left::after ? high : low) = middle;
    }
    // From there back to a few operations before the journal.
    int journalStood = 0, filesBetween = 0, beforeInARow = 0;
    std::vector<unsigned> writeBack;  // the operations at which a kill left the journal
    for (unsigned at = high; at > 0 && beforeInARow < 3; --at) {
        const Left left = leftAt(at);
        beforeInARow = left == Left::before ? beforeInARow + 1 : 0;
        if (left == Left::journal) {
            ++journalStood;
            writeBack.push_back(at);
            const std::string now = dupFiles(s);
            if (now != before && now != after) ++filesBetween;
        }
        const ProgramResult next = s.toss();
        ASSERT_EQ(next.exitCode, 0) << "killed at " << at << ": " << next.output;
        ASSERT_EQ(dupFiles(s), after) << "killed at " << at;
        EXPECT_FALSE(s.exists(kDupJournalFileName)) << "killed at " << at;
        EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), stored) << "killed at " << at;
        EXPECT_EQ(s.hudson(kTestDupBoard).size(), 1u) << "killed at " << at;
    }
    EXPECT_GE(journalStood, 4) << "the kills met the journal";
    EXPECT_GE(filesBetween, 1) << "and the files half written";

    // A write that fails there instead (a failing disk) ends the toss with the database old or completed by the
    // next run, as a kill does.
    writeBack.push_back(writeBack.back() - 1);  // the journal's own write
    for (unsigned at : writeBack) {
        restore();
        {
            FaultEnvironment fault("fail:" + std::to_string(at) + "-" + std::to_string(at));
            const ProgramResult r = s.toss();
            EXPECT_NE(r.exitCode, 128 + SIGKILL) << r.output;
        }
        const ProgramResult next = s.toss();
        ASSERT_EQ(next.exitCode, 0) << "failed at " << at << ": " << next.output;
        ASSERT_EQ(dupFiles(s), after) << "failed at " << at;
        EXPECT_FALSE(s.exists(kDupJournalFileName)) << "failed at " << at;
        EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), stored) << "failed at " << at;
    }

    // Every message of the second packet is known: sent again, all are duplicates.
    s.dropPacket("inbound/", "00000003.pkt", fromA(), echoes(3, 8));
    ASSERT_EQ(s.toss().exitCode, 0);
    EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), stored);
    EXPECT_EQ(s.hudson(kTestDupBoard).size(), 9u);
    (void)runProgram({"rm", "-rf", copy});
}
