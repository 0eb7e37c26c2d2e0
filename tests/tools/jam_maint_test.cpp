// TolkitW64 Maint on small JAM bases built byte by byte: purges, renumbering, reply chains and lastread pointers,
// checked in the files it leaves; a rewrite killed or failing at any file operation leaves the old or the new base.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jam_raw_base.h"
#include "maint_system.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_damage.h"
#include "platform/clock.h"
#include "platform/locks.h"
#include "support/held_program.h"

namespace {

// One base to write, the settings to run Maint with and what must be left. Limits left at 0 purge
// nothing, and an empty lastReadAfter checks no pointers, but an empty keptTexts would demand a
// base without messages.
struct MaintCase {
    const char* name;
    std::vector<RawMessage> messages = {};
    std::vector<JamLastRead> lastRead = {};
    uint16_t options = kAreaActive;
    uint16_t maxMsgs = 0, daysOld = 0, daysRcvd = 0;
    std::vector<std::string> switches = {};
    std::vector<std::string> keptTexts = {};                        // in order; they are numbered from 1
    std::vector<std::pair<uint32_t, uint32_t>> lastReadAfter = {};  // per user: LastReadMsg, HighReadMsg
    uint32_t baseMsgNum = 1;
};

std::vector<MaintCase> maintCases() {
    std::vector<MaintCase> cases;
    {
        MaintCase c{.name = "deleted messages are dropped and the rest renumbered", .messages = numbered(5)};
        // Positions here start at 0 while message numbers start at 1: messages[1] is message 2,
        // with the text m2.
        c.messages[1].attribute = kJamAttrDeleted;
        c.messages[3].attribute = kJamAttrDeleted;
        c.keptTexts = {"m1\r", "m3\r", "m5\r"};
        cases.push_back(c);
    }
    {
        MaintCase c{
            .name = "purge by count keeps the newest", .messages = numbered(8), .maxMsgs = 5, .switches = {"/D"}};
        // Eight active messages less the five allowed make a surplus of three, so m1 to m3 go.
        c.keptTexts = texts(4, 8);
        cases.push_back(c);
    }
    {
        // Messages deleted before are not among the active ones the count is over.
        MaintCase c{.name = "purge by count with deleted messages among the oldest",
                    .messages = numbered(8),
                    .maxMsgs = 3,
                    .switches = {"/D"}};
        c.messages[0].attribute = kJamAttrDeleted;
        c.messages[2].attribute = kJamAttrDeleted;
        // Six of the eight are active: 2, 4, 5, 6, 7 and 8. With three allowed, 2, 4 and 5 go,
        // along with the deleted 1 and 3. Counting all eight would make the surplus five instead
        // of three.
        c.keptTexts = texts(6, 8);
        cases.push_back(c);
    }
    {
        MaintCase c{.name = "without /D the count is not applied", .messages = numbered(8), .maxMsgs = 5};
        c.keptTexts = texts(1, 8);
        cases.push_back(c);
    }
    {
        // The SysOp has read up to 3: only 1 and 2 may go, though the count asks for 5.
        MaintCase c{.name = "Keep SysOp limits the count purge to read messages",
                    .messages = numbered(10),
                    .lastRead = {userAt("Test Sysop", 3, 3)},
                    .options = kAreaActive | kAreaKeepSysop,
                    .maxMsgs = 5,
                    .switches = {"/D"}};
        // The surplus is 10 - 5 = 5, but the message the pointer stands on is kept too, so only m1
        // and m2 go. Message 3 becomes number 1 and both pointers follow it.
        c.keptTexts = texts(3, 10);
        c.lastReadAfter = {{1, 1}};
        cases.push_back(c);
    }
    {
        MaintCase c{.name = "Keep SysOp with HighReadMsg beyond the base purges only the surplus",
                    .messages = numbered(10),
                    .lastRead = {userAt("Test Sysop", 1000, 1000)},
                    .options = kAreaActive | kAreaKeepSysop,
                    .maxMsgs = 4,
                    .switches = {"/D"}};
        // The surplus is 10 - 4 = 6 and all of it lies below the pointer, so m1 to m6 go. No
        // message has the number 1000, so both pointers end on the last new number, 4.
        c.keptTexts = texts(7, 10);
        c.lastReadAfter = {{4, 4}};
        cases.push_back(c);
    }
    {
        // A pointer below the base's first number must not count as "read everything".
        MaintCase c{.name = "Keep SysOp with a pointer below the base deletes nothing",
                    .messages = numbered(4, 0, 30),
                    .lastRead = {userAt("Test Sysop", 5, 5)},
                    .options = kAreaActive | kAreaKeepSysop,
                    .daysOld = 7,
                    .switches = {"/D"},
                    .baseMsgNum = 100};
        // The messages are numbered 100 to 103 and are 30 days old, so age alone would remove all
        // four. Pointer 5 lies before 100, so nothing counts as read, and it becomes 0 because no
        // message lies at or below it.
        c.keptTexts = texts(1, 4);
        c.lastReadAfter = {{0, 0}};
        cases.push_back(c);
    }
    {
        MaintCase c{.name = "purge by written age", .messages = numbered(4), .daysOld = 7, .switches = {"/D"}};
        c.messages[0].ageDays = 30;
        c.messages[2].ageDays = 8;
        c.keptTexts = {"m2\r", "m4\r"};
        cases.push_back(c);
    }
    {
        MaintCase c{.name = "purge by received age takes only read messages",
                    .messages = numbered(3, 0, 10),
                    .daysRcvd = 7,
                    .switches = {"/D"}};
        // writeBase ages only the written date, 10 days for all three, so it is this attribute
        // that makes message 2 go while its equally old neighbours stay.
        c.messages[1].attribute = kJamAttrRead;
        c.keptTexts = {"m1\r", "m3\r"};
        cases.push_back(c);
    }
    {
        MaintCase c{.name = "lastread pointers of several users move to the new numbers",
                    .messages = numbered(6),
                    .lastRead = {userAt("Ann", 4, 6), userAt("Bob", 0, 2), userAt("Cy", 2, 3)}};
        c.messages[1].attribute = kJamAttrDeleted;  // 2
        c.messages[3].attribute = kJamAttrDeleted;  // 4
        c.keptTexts = {"m1\r", "m3\r", "m5\r", "m6\r"};
        // The kept 1, 3, 5 and 6 become 1 to 4. A pointer on a dropped message falls back to the
        // nearest kept one before it: the first user's 4 falls to 3, now number 2, and 6 becomes
        // 4. The second user's 0 stays and 2 falls to 1; the third user's 2 falls to 1 and 3
        // becomes 2.
        c.lastReadAfter = {{2, 4}, {0, 1}, {1, 2}};
        cases.push_back(c);
    }
    return cases;
}

TEST_F(MaintTest, CasesOnSmallBases) {
    for (const MaintCase& c : maintCases()) {
        SCOPED_TRACE(c.name);
        writeBase(base, c.messages, c.lastRead, c.baseMsgNum);
        writeArea(c.options, c.maxMsgs, c.daysOld, c.daysRcvd);
        std::vector<std::string> args = {"TEST.AREA"};
        // The switches go after the tag because TolkitW64 refuses a command line where they stand
        // before it.
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        const ProgramResult result = maint(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const Base after = readBase(base);
        EXPECT_EQ(after.texts, c.keptTexts);
        EXPECT_EQ(after.header.activeMsgs, c.keptTexts.size());
        // This holds for the case that starts at 100 too: renumbering begins at 1 whatever the old
        // first number was.
        EXPECT_EQ(after.header.baseMsgNum, 1u);
        for (size_t i = 0; i < after.messages.size(); ++i) EXPECT_EQ(after.messages[i].messageNumber, i + 1);
        // Only cases that list pointers compare them; the second bound keeps the index inside the
        // records read back.
        for (size_t u = 0; u < c.lastReadAfter.size() && u < after.lastRead.size(); ++u) {
            EXPECT_EQ(after.lastRead[u].lastReadMsg, c.lastReadAfter[u].first) << "user " << u;
            EXPECT_EQ(after.lastRead[u].highReadMsg, c.lastReadAfter[u].second) << "user " << u;
        }
        EXPECT_FALSE(std::filesystem::exists(base + ".jdt.new"));
    }
}

// Bases whose header counts more or fewer messages than they hold, as the toss finds them when it sends their mail
// to the bad board: /D keeps the newest "# Messages" of the messages really there and not deleted, the count is
// repaired, and the toss finds the base whole again.
TEST_F(MaintTest, PurgeByCountGoesByTheMessagesReallyThere) {
    struct Case {
        const char* name;
        int messages;
        uint16_t maxMsgs;
        uint32_t activeMsgs;  // what the damaged header says
        int firstKept;
        std::vector<int> deleted = {};
    };
    const Case cases[] = {
        {"count far too high", 12, 5, 999999, 8},
        {"count too high by a few", 12, 5, 15, 8},
        {"count too low", 12, 5, 2, 8},
        {"count zero", 12, 5, 0, 8},
        {"count right", 12, 5, 12, 8},
        {"count too high, fewer messages than the limit", 4, 5, 999999, 1},
        {"count zero, fewer messages than the limit", 4, 5, 0, 1},
        {"count too high, a deleted message among the newest", 12, 5, 999999, 7, {11}},
        {"count too low, deleted messages among the oldest", 12, 5, 1, 8, {1, 2, 3}},
        {"2,571 messages, count 999,999, limit 2,000", 2571, 2000, 999999, 572},
        {"2,571 messages, count 1,000 too high, limit 2,000", 2571, 2000, 3571, 572},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RawMessage> messages = numbered(c.messages);
        for (int d : c.deleted) messages[d - 1].attribute = kJamAttrDeleted;
        writeBase(base, messages, {});
        std::string jhr = fileText(base + ".jhr");
        std::memcpy(jhr.data() + offsetof(JamBaseHeader, activeMsgs), &c.activeMsgs, sizeof c.activeMsgs);
        writeFile(base + ".jhr", jhr);
        writeArea(kAreaActive, c.maxMsgs);

        const ProgramResult result = maint({"TEST.AREA", "/D"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::string> kept;
        for (int i = c.firstKept; i <= c.messages; ++i)
            if (std::find(c.deleted.begin(), c.deleted.end(), i) == c.deleted.end())
                kept.push_back("m" + std::to_string(i) + "\r");
        const Base after = readBase(base);
        EXPECT_EQ(after.texts, kept);
        EXPECT_EQ(after.header.activeMsgs, kept.size());
        JamBases bases{JamSettings{}};
        ASSERT_NE(bases.open(base), nullptr);
        EXPECT_EQ(jamDamageOf(bases.current()).value_or(""), "");
    }
}

// A journal of an interrupted TolvoW64 run records sizes and places of the bases; a rewrite under it would have
// its recovery write zeros over messages and toss some again. Maint waits until a TolvoW64 run has settled it.
TEST_F(MaintTest, AJournalOfAnInterruptedTosserRunKeepsTheBasesAsTheyAre) {
    for (const char* journal : {"tolvo.jnl", "tolvo.scj"}) {
        SCOPED_TRACE(journal);
        std::vector<RawMessage> messages = numbered(12);
        messages[2].attribute = kJamAttrDeleted;
        writeBase(base, messages, {});
        writeArea(kAreaActive, 5);
        const std::string before = fileText(base + ".jhr") + fileText(base + ".jdx") + fileText(base + ".jdt");
        writeFile(system.path(journal), "left by a killed run\n");
        const ProgramResult refused = maint({"TEST.AREA", "/D"});
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("is left by an interrupted TolvoW64 run: run TolvoW64 first, then Maint"),
                  std::string::npos)
            << refused.output;
        EXPECT_EQ(fileText(base + ".jhr") + fileText(base + ".jdx") + fileText(base + ".jdt"), before);
        std::filesystem::remove(system.path(journal));
        const ProgramResult result = maint({"TEST.AREA", "/D"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(readBase(base).texts.size(), 5u);
    }
}

// A rewrite marker that is empty or names no file is damage: the base and the copies stay as they are, and it is
// said, instead of the copies being removed as those of a finished rewrite.
TEST_F(MaintTest, ADamagedRewriteMarkerLeavesTheBaseAndItsCopies) {
    for (const char* text : {"", "index 0 0\n"}) {
        SCOPED_TRACE(text);
        writeBase(base, numbered(4), {});
        writeArea(kAreaActive);
        const std::string before = fileText(base + ".jhr") + fileText(base + ".jdx") + fileText(base + ".jdt");
        writeFile(base + ".jhr.replace", text);
        writeFile(base + ".jdt.new", "the only copy");
        const ProgramResult result = maint({"TEST.AREA"});
        EXPECT_NE(result.output.find("Can't complete the rewrite of JAM base"), std::string::npos) << result.output;
        EXPECT_EQ(fileText(base + ".jhr") + fileText(base + ".jdx") + fileText(base + ".jdt"), before);
        EXPECT_EQ(fileText(base + ".jdt.new"), "the only copy");
        std::filesystem::remove(base + ".jhr.replace");
        std::filesystem::remove(base + ".jdt.new");
    }
}

TEST_F(MaintTest, ReplyChainsFromMsgIdAndReplyCrcs) {
    // 1 is the thread's start; 2 and 3 answer it, 4 answers 2, 5 answers a message the base does not have.
    std::vector<RawMessage> messages = numbered(5);
    messages[0].msgId = 0xA;
    messages[1].msgId = 0xB, messages[1].reply = 0xA;
    messages[2].msgId = 0xC, messages[2].reply = 0xA;
    messages[3].msgId = 0xD, messages[3].reply = 0xB;
    messages[4].msgId = 0xE, messages[4].reply = 0x99;
    writeBase(base, messages, {});
    writeArea(kAreaActive);
    ASSERT_EQ(maint({"TEST.AREA"}).exitCode, 0);
    const Base after = readBase(base);
    ASSERT_EQ(after.messages.size(), 5u);
    struct Links {
        uint32_t replyTo, reply1st, replyNext;
    };
    // The rows are messages 1 to 5, and 0 means no link. Message 1 points down to its first
    // answer, 2. Message 2 points up to 1, down to 4 and sideways to 3, the next answer to the
    // same message. Message 5 gets no links, since 0x99 matches no msgId.
    const Links expected[] = {{0, 2, 0}, {1, 4, 3}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(after.messages[i].replyTo, expected[i].replyTo);
        EXPECT_EQ(after.messages[i].reply1st, expected[i].reply1st);
        EXPECT_EQ(after.messages[i].replyNext, expected[i].replyNext);
    }
}

TEST_F(MaintTest, AnUnchangedBaseKeepsItsTextFile) {
    writeBase(base, numbered(3), {});
    writeArea(kAreaActive);
    struct stat before {};
    ASSERT_EQ(::stat((base + ".jdt").c_str(), &before), 0);
    const std::string oldHeader = fileText(base + ".jhr");
    ASSERT_EQ(maint({"TEST.AREA"}).exitCode, 0);
    struct stat after {};
    ASSERT_EQ(::stat((base + ".jdt").c_str(), &after), 0);
    // An equal inode number shows that no new text file was renamed over the old one.
    EXPECT_EQ(before.st_ino, after.st_ino);
    const Base read = readBase(base);
    EXPECT_EQ(read.header.modCounter, 1u);
    // The JAM base header fills the first 1024 bytes and may change; the message headers after it
    // must stay the same byte for byte.
    EXPECT_EQ(fileText(base + ".jhr").substr(1024), oldHeader.substr(1024));
}

TEST_F(MaintTest, StripsReplyPrefixesWithR) {
    std::vector<RawMessage> messages = numbered(3);
    // Three forms of prefix: one repeated, one with a count and one in brackets. Each must go
    // completely, so that the subjects end up equal.
    messages[0].subject = "Re: Re: Hello";
    messages[1].subject = "RE^2: Hello";
    messages[2].subject = "(R) Hello";
    writeBase(base, messages, {});
    writeArea(kAreaActive);
    ASSERT_EQ(maint({"TEST.AREA", "/R"}).exitCode, 0);
    EXPECT_EQ(readBase(base).subjects, (std::vector<std::string>{"Hello", "Hello", "Hello"}));
}

TEST_F(MaintTest, UnknownTagIsReported) {
    writeBase(base, numbered(1), {});
    writeArea(kAreaActive);
    const ProgramResult result = maint({"NO.SUCH"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("NO.SUCH is not a JAM area or does not exist"), std::string::npos) << result.output;
}

// Killed or failing at every file operation of the rewrite: the base read whole is the old or the new one.
TEST_F(MaintTest, KilledOrFailingRewriteLeavesOldOrNewBase) {
    std::vector<RawMessage> messages = numbered(6);
    // With a message to drop, the index, the texts and the pointer all differ between the old and
    // the new base, so a mix of the two shows.
    messages[2].attribute = kJamAttrDeleted;
    const std::vector<std::string> oldTexts = {"m1\r", "m2\r", "m3\r", "m4\r", "m5\r", "m6\r"};
    const std::vector<std::string> newTexts = {"m1\r", "m2\r", "m4\r", "m5\r", "m6\r"};
    for (const char* mode : {"kill", "fail"}) {
        for (int n = 1; n <= 16; ++n) {
            SCOPED_TRACE(std::string(mode) + ":" + std::to_string(n));
            writeBase(base, messages, {userAt("Ann", 4, 4)});
            writeArea(kAreaActive);
            // The index tells which base was left: it has six records before the rewrite and five
            // after, so the two cannot be equal.
            const std::string oldJdx = fileText(base + ".jdx");
            // The variable is set around this one run only, so it is gone again when the base is
            // opened for recovery below.
            setenv("TOLVO_FAULT", (std::string(mode) + ":" + std::to_string(n)).c_str(), 1);
            maint({"TEST.AREA"});
            unsetenv("TOLVO_FAULT");
            // The next program to open the base completes or discards what was left; then the base is whole.
            {
                JamBases bases{JamSettings{}};
                ASSERT_NE(bases.open(base), nullptr);
            }
            const Base after = readBase(base);
            const bool renumbered = fileText(base + ".jdx") != oldJdx;
            EXPECT_EQ(after.texts, renumbered ? newTexts : oldTexts);
            ASSERT_EQ(after.lastRead.size(), 1u);
            // Message 4 becomes 3 once message 3 is gone. The pointer must be on the same side as
            // the index: a new index with a pointer still on 4 is a failure.
            EXPECT_EQ(after.lastRead[0].lastReadMsg, renumbered ? 3u : 4u);
            EXPECT_FALSE(std::filesystem::exists(base + ".jdt.new"));
        }
    }
}

// A writer that opened the base while Maint held it at each of its file operations, and waits for the lock as
// jamnntpd does for a post: when it gets the lock it reads the old base or the new one whole through the files it
// holds, and the message it then appends there is in the base afterwards, once.
TEST_F(MaintTest, AWriterWaitingForTheLockFindsTheBaseWhole) {
    std::vector<RawMessage> messages = numbered(8);
    for (int deleted : {2, 4, 7}) messages[deleted - 1].attribute = kJamAttrDeleted;
    const std::vector<std::string> oldTexts = texts(1, 8);
    const std::vector<std::string> newTexts = {"m1\r", "m3\r", "m5\r", "m6\r", "m8\r"};
    int sawOld = 0, sawNew = 0;
    bool held = true;
    for (int n = 1; held && n <= 200; ++n) {
        SCOPED_TRACE("stop:" + std::to_string(n));
        writeBase(base, messages, {userAt("Ann", 6, 6)});
        writeArea(kAreaActive);
        HeldProgram maint(system, "TolkitW64", {"Maint", "TEST.AREA"}, n);
        held = maint.held();
        HeldBase writer(base);
        maint.resume();
        const int64_t deadline = monotonicMs() + 30000;
        LockResult lock;
        while ((lock = lockRange(writer.jhr.fd(), 0, 1)) == LockResult::Busy && monotonicMs() < deadline) sleepMs(2);
        ASSERT_EQ(lock, LockResult::Locked);
        const Base seen = readBase(writer);
        const bool isNew = seen.texts == newTexts;
        EXPECT_TRUE(isNew || seen.texts == oldTexts) << seen.texts.size() << " messages";
        sawOld += !isNew;
        sawNew += isNew;
        ASSERT_TRUE(appendMessage(writer, "posted\r"));
        EXPECT_TRUE(unlockRange(writer.jhr.fd(), 0, 1));
        const ProgramResult result = maint.finish();
        EXPECT_EQ(result.exitCode, 0) << result.output;

        const std::vector<std::string> after = readBase(base).texts;
        std::vector<std::string> expectedNew = newTexts, expectedOld = oldTexts;
        expectedNew.push_back("posted\r");
        expectedOld.push_back("posted\r");
        EXPECT_TRUE(after == expectedNew || after == expectedOld) << after.size() << " messages";
    }
    EXPECT_FALSE(held);
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 5);
}

// Killed at each file operation, then the next program to open the base is the tosser: it finishes or undoes what
// Maint left before it appends, so the base holds the old or the new messages and the tossed one behind them.
TEST_F(MaintTest, ATossAfterAKilledMaintFindsTheBaseWhole) {
    const FtnAddress link{2, 5020, 1, 0};
    ASSERT_TRUE(writeNodeFile(system, {sampleNode(link, "SECRET")}));
    std::vector<RawMessage> messages = numbered(6);
    messages[2].attribute = kJamAttrDeleted;
    const std::vector<std::string> oldTexts = texts(1, 6);
    const std::vector<std::string> newTexts = {"m1\r", "m2\r", "m4\r", "m5\r", "m6\r"};
    int sawOld = 0, sawNew = 0;
    bool killed = true;
    for (int n = 1; killed && n <= 80; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        writeBase(base, messages, {userAt("Ann", 4, 4)});
        std::filesystem::remove(system.path("tolvo.ar"));
        ASSERT_TRUE(writeAreaFile(system, {{.tag = "TEST.AREA", .jam = base, .exports = {exportTo(link)}}}));
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
        unsetenv("TOLVO_FAULT");

        const std::string body = "tossed after kill " + std::to_string(n);
        writeFile(
            system.path("inbound/0000000" + std::to_string(n % 10) + ".pkt"),
            packetFile(type2PlusHeader(link, {2, 5020, 999, 0}, "SECRET"), {echoMessage("TEST.AREA", body, link)}));
        const ProgramResult toss = runProgram(system, "TolvoW64", {"Toss"});
        ASSERT_EQ(toss.exitCode, 0) << toss.output;

        const MarkedTexts after = textsMarkedBy(base, body);
        EXPECT_EQ(after.marked, 1);
        const std::vector<std::string>& rest = after.others;
        EXPECT_TRUE(rest == oldTexts || rest == newTexts) << rest.size() << " other messages";
        sawOld += rest == oldTexts;
        sawNew += rest == newTexts;
        for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"})
            EXPECT_FALSE(std::filesystem::exists(base + extension + ".new")) << extension;
    }
    EXPECT_FALSE(killed);
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);
}

// Which of the two bases of the kill tests a base is: six messages with the third deleted and Ann's pointer on the
// fourth, or the five kept ones renumbered with her pointer on the third; anything else is a mix.
enum class Left { Old, New, Mixed };
Left leftOf(const Base& b) {
    const bool isNew = b.texts == std::vector<std::string>{"m1\r", "m2\r", "m4\r", "m5\r", "m6\r"};
    if (!isNew && b.texts != texts(1, 6)) return Left::Mixed;
    if (b.header.activeMsgs != 5 || b.lastRead.size() != 1 || b.lastRead[0].lastReadMsg != (isNew ? 3u : 4u))
        return Left::Mixed;
    for (size_t i = 0; i < b.messages.size(); ++i) {
        const bool deleted = b.messages[i].attribute & kJamAttrDeleted;
        if (b.messages[i].messageNumber != i + 1 || deleted != (!isNew && i == 2)) return Left::Mixed;
    }
    return isNew ? Left::New : Left::Old;
}

// The live messages a program finds walking the headers of .jhr one after the other, as some readers do instead
// of using the index; -1 when a header is not where the one before it ends.
int liveByWalkingHeaders(const std::string& base) {
    const std::string jhr = fileText(base + ".jhr");
    int live = 0;
    size_t at = sizeof(JamBaseHeader);
    while (at < jhr.size()) {
        JamMessageHeader h;
        if (jhr.size() - at < sizeof h) return -1;
        std::memcpy(&h, jhr.data() + at, sizeof h);
        if (std::memcmp(h.signature, kJamSignature, sizeof kJamSignature) != 0 ||
            jhr.size() - at - sizeof h < h.subfieldLen)
            return -1;
        live += (h.attribute & kJamAttrDeleted) == 0;
        at += sizeof h + h.subfieldLen;
    }
    return live;
}

// The next open recovers the base; then it holds these texts through the index, counts them all, and a walk of
// the headers finds as many live ones.
void expectRecoveredWith(const std::string& base, const std::vector<std::string>& texts) {
    {
        JamBases bases{JamSettings{}};
        ASSERT_NE(bases.open(base), nullptr);
    }
    const Base after = readBase(base);
    EXPECT_EQ(after.texts, texts);
    EXPECT_EQ(after.header.activeMsgs, texts.size());
    EXPECT_EQ(liveByWalkingHeaders(base), static_cast<int>(texts.size()));
}

// Killed at each file operation, then another program that finds the base whole (it knows nothing of our
// recovery) appends to it before our next open: what it wrote stays, also where the marker of the rewrite was
// there already (the recovery then leaves the old base as the other program left it, or keeps the new one), and
// where the kill came while the files were being copied in (the recovery then finishes the copy behind which the
// appended message stays).
TEST_F(MaintTest, AnAppendToTheBaseAKilledMaintLeftWholeStays) {
    std::vector<RawMessage> messages = numbered(6);
    messages[2].attribute = kJamAttrDeleted;
    const std::string marker = base + ".jhr.replace";
    const std::vector<std::string> newTexts = {"m1\r", "m2\r", "m4\r", "m5\r", "m6\r"};
    int appendedToNew = 0, appendedBeforeTheMarkerWent = 0, appendedToOldUnderTheMarker = 0, appendedHalfCopied = 0;
    bool killed = true;
    for (int n = 1; killed && n <= 80; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        writeBase(base, messages, {userAt("Ann", 4, 4)});
        writeArea(kAreaActive);
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
        unsetenv("TOLVO_FAULT");
        const Base left = readBase(base);
        const Left state = leftOf(left);
        const bool marked = std::filesystem::exists(marker);
        // Half copied in: only while the marker says the copy is to be finished.
        ASSERT_TRUE(state != Left::Mixed || marked);
        {
            HeldBase writer(base);
            ASSERT_EQ(lockRange(writer.jhr.fd(), 0, 1), LockResult::Locked);
            ASSERT_TRUE(appendMessage(writer, "appended\r"));
        }
        appendedToNew += state == Left::New;
        appendedBeforeTheMarkerWent += state == Left::New && marked;
        appendedToOldUnderTheMarker += state == Left::Old && marked;
        appendedHalfCopied += state == Left::Mixed;
        {
            JamBases bases{JamSettings{}};
            ASSERT_NE(bases.open(base), nullptr);
        }
        EXPECT_FALSE(std::filesystem::exists(marker));
        std::vector<std::string> expected = state == Left::Mixed ? newTexts : left.texts;
        expected.push_back("appended\r");
        const Base after = readBase(base);
        EXPECT_EQ(after.texts, expected);
        EXPECT_EQ(after.header.activeMsgs, 6u);
        ASSERT_FALSE(after.messages.empty());
        EXPECT_EQ(after.messages.back().messageNumber, after.messages.size());
        EXPECT_EQ(liveByWalkingHeaders(base), 6);
    }
    EXPECT_FALSE(killed);
    EXPECT_GT(appendedToNew, 1);
    EXPECT_GT(appendedBeforeTheMarkerWent, 0);
    EXPECT_GT(appendedToOldUnderTheMarker, 0);
    EXPECT_GT(appendedHalfCopied, 0);
}

// The six-message base of the kill tests, Maint killed at the first operation that leaves its files half copied
// in (the index already the new one), and the operation's number.
struct HalfCopiedTest : MaintTest {
    int killMaintHalfCopied() {
        std::vector<RawMessage> messages = numbered(6);
        messages[2].attribute = kJamAttrDeleted;
        for (int n = halfCopiedKill; n <= 80; ++n) {
            writeBase(base, messages, {userAt("Ann", 4, 4)});
            writeArea(kAreaActive);
            setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
            const bool killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
            unsetenv("TOLVO_FAULT");
            if (!killed) break;
            if (leftOf(readBase(base)) == Left::Mixed) return halfCopiedKill = n;
        }
        ADD_FAILURE() << "no kill left the base half copied";
        return 0;
    }
    int halfCopiedKill = 1;  // found once, the same in every run
};

// The recovery of a half-copied base another program appended to, killed at each of its own operations (in the
// next Maint): the one after it still keeps the appended message, counted, behind the new base.
TEST_F(HalfCopiedTest, AKilledRecoveryOfAnAppendedHalfCopiedBaseIsDoneAgain) {
    std::vector<std::string> expected = {"m1\r", "m2\r", "m4\r", "m5\r", "m6\r", "appended\r"};
    bool killed = true;
    for (int m = 1; killed && m <= 60; ++m) {
        SCOPED_TRACE("second kill:" + std::to_string(m));
        ASSERT_GT(killMaintHalfCopied(), 0);
        ASSERT_TRUE(appendUnderTheLock(base, "appended\r"));
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(m)).c_str(), 1);
        killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
        unsetenv("TOLVO_FAULT");
        expectRecoveredWith(base, expected);
    }
    EXPECT_FALSE(killed);
}

// Index records another program put behind the copied index whose headers lie inside the copy cannot be kept
// with it: the recovery refuses, and every file, copy and the marker stay as they were.
TEST_F(HalfCopiedTest, AnAppendOverlappingTheCopyLeavesEverythingOnDisk) {
    ASSERT_GT(killMaintHalfCopied(), 0);
    const JamIndexRecord intoTheCopy{0, static_cast<uint32_t>(sizeof(JamBaseHeader))};
    std::string jdx = fileText(base + ".jdx");
    jdx.append(reinterpret_cast<const char*>(&intoTheCopy), sizeof intoTheCopy);
    writeFile(base + ".jdx", jdx);
    std::vector<std::pair<std::string, std::string>> before;
    for (const char* name : {".jhr", ".jdt", ".jdx", ".jlr", ".jhr.new", ".jdt.new", ".jdx.new", ".jhr.replace"})
        if (std::filesystem::exists(base + name)) before.emplace_back(base + name, fileText(base + name));
    {
        JamBases bases{JamSettings{}};
        EXPECT_EQ(bases.open(base), nullptr);
    }
    for (const auto& [path, text] : before) EXPECT_EQ(fileText(path), text) << path;
    EXPECT_TRUE(std::filesystem::exists(base + ".jhr.replace"));
}

// The same where the maintenance leaves the index as it was (it only links reply chains), so the index cannot tell
// whether the copy began: killed at each file operation, appended to, recovered, every message is there once and
// the appended one behind them.
TEST_F(MaintTest, AnAppendAfterAKilledMaintThatKeepsTheIndexStays) {
    std::vector<RawMessage> messages = numbered(4);
    messages[0].msgId = 0xA;
    messages[1].msgId = 0xB, messages[1].reply = 0xA;
    messages[3].msgId = 0xD, messages[3].reply = 0xB;
    std::vector<std::string> expected = texts(1, 4);
    expected.push_back("appended\r");
    int appendedUnderTheMarker = 0;
    bool killed = true;
    for (int n = 1; killed && n <= 80; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        writeBase(base, messages, {});
        writeArea(kAreaActive);
        const std::string oldJdx = fileText(base + ".jdx");
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
        unsetenv("TOLVO_FAULT");
        ASSERT_EQ(fileText(base + ".jdx"), oldJdx);
        appendedUnderTheMarker += std::filesystem::exists(base + ".jhr.replace");
        ASSERT_TRUE(appendUnderTheLock(base, "appended\r"));
        expectRecoveredWith(base, expected);
        for (const char* extension : {".jhr", ".jdt", ".jdx"})
            EXPECT_FALSE(std::filesystem::exists(base + extension + ".new")) << extension;
    }
    EXPECT_FALSE(killed);
    EXPECT_GT(appendedUnderTheMarker, 0);
}

TEST_F(MaintTest, FailedWriteLeavesTheOldBaseAndExitsWithTwo) {
    std::vector<RawMessage> messages = numbered(4);
    messages[0].attribute = kJamAttrDeleted;
    writeBase(base, messages, {});
    writeArea(kAreaActive);
    const std::string oldJdt = fileText(base + ".jdt"), oldJhr = fileText(base + ".jhr");
    setenv("TOLVO_FAULT", "fail:1", 1);
    const ProgramResult result = maint({"TEST.AREA"});
    unsetenv("TOLVO_FAULT");
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("*** Problem writing JAM base file "), std::string::npos) << result.output;
    EXPECT_EQ(fileText(base + ".jdt"), oldJdt);
    EXPECT_EQ(fileText(base + ".jhr"), oldJhr);
    {
        // Every operation failed, the removals too: the next open clears what was left.
        JamBases bases{JamSettings{}};
        ASSERT_NE(bases.open(base), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(base + ".jhr.new"));
}

}  // namespace
