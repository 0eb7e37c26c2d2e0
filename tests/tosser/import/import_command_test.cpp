// TolvoW64 Import on a real system directory: which netmail of the netmail directory goes to which Hudson netmail
// board and which stays, the texts and exit codes on empty, full and damaged bases, and runs killed at counted file
// operations and at wall-clock moments, after which each netmail is stored exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "common/text/field_text.h"
#include "platform/fault_hook.h"
#include "support/fault_environment.h"
#include "support/hudson_raw.h"
#include "tosser/pack/pack_system.h"
#include "tosser/timed_kill.h"

namespace {

constexpr uint16_t kMainBoard = 5;
constexpr uint16_t kAkaBoard = 6;
const FtnAddress kAka{2, 5020, 998, 0};
const FtnAddress kBoardless{2, 5020, 997, 0};
const FtnAddress kElsewhere{2, 5020, 1, 0};

class ImportTest : public ::testing::Test {
protected:
    PackSystem s;

    void SetUp() override {
        ConfigRecord& c = s.config();
        c.akaList[1].address = kAka;
        c.akaList[2].address = kBoardless;
        c.netmailBoard[0] = kMainBoard;
        c.netmailBoard[1] = kAkaBoard;
        c.netmailBoard[2] = 0;
        ASSERT_TRUE(setFieldText(c.users[0].name, "Ann User"));
    }

    ProgramResult import(std::vector<std::string> switches = {}) const {
        std::vector<std::string> args{"Import"};
        args.insert(args.end(), switches.begin(), switches.end());
        return runProgram(s.system, "TolvoW64", args);
    }

    std::vector<std::string> netmailLeft() const {
        std::vector<std::string> names = s.filesIn("netmail/");
        std::sort(names.begin(), names.end());
        return names;
    }

    // The subjects on each board, as the three files of the real base say.
    std::map<int, std::vector<std::string>> boards() const {
        bool inStep = false;
        std::map<int, std::vector<std::string>> out;
        for (const SeenHudsonRecord& r : readRawHudsonBase(s.path("msgbase"), inStep))
            out[r.board].push_back(r.subject);
        EXPECT_TRUE(inStep);
        EXPECT_TRUE(hudsonIndexesMatch(s.path("msgbase")));
        return out;
    }
};

TEST_F(ImportTest, WhatGoesWhereAndWhatStays) {
    s.write();
    struct Mail {
        unsigned number;
        FtnAddress to;
        std::string toName;
        uint16_t attributes = kAttrLocal;
    };
    const std::vector<Mail> mails = {
        {1, kUs, "Bob"},                                   // main address: board 5
        {2, kAka, "Carl"},                                 // an AKA: board 6
        {3, kUs, "FILEFIX Robot"},                         // robots read the directory themselves
        {4, kUs, "allfix"},                                //
        {5, kUs, "sysop"},                                 // the SysOp and the users keep theirs here
        {6, kUs, "Ann User"},                              //
        {7, kElsewhere, "Dave"},                           // another system
        {8, {2, 5020, 999, 1}, "Eve"},                     // a point of ours is not us
        {9, kBoardless, "Fay"},                            // an own address without a board
        {10, kUs, "Gus", kAttrLocal | kAttrFileAttached},  // a bare attach name gets the inbound directory
    };
    for (const Mail& m : mails)
        s.writeNetmail(m.number, {.from = kElsewhere,
                                  .to = m.to,
                                  .attributes = m.attributes,
                                  .toName = m.toName,
                                  .subject = m.number == 10 ? "REPORT.TXT" : "Mail " + std::to_string(m.number)});
    ProgramResult r = import();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Importing netmail messages\n")) << r.output;
    EXPECT_TRUE(has(r.output, "Importing msg #1 from 2:5020/1 to 2:5020/999 (board #5)")) << r.output;
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "Importing msg #2 from 2:5020/1 to 2:5020/998 (board #6)"));
    EXPECT_EQ(netmailLeft(), (std::vector<std::string>{"3.msg", "4.msg", "5.msg", "6.msg", "7.msg", "8.msg", "9.msg"}));
    const std::string inbound = s.path("inbound/");
    const std::string attach = inbound.size() + 10 <= 71 ? inbound + "REPORT.TXT" : "REPORT.TXT";
    EXPECT_EQ(boards(),
              (std::map<int, std::vector<std::string>>{{kMainBoard, {"Mail 1", attach}}, {kAkaBoard, {"Mail 2"}}}));
    const std::vector<StoredMessage> main = s.hudson(kMainBoard);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].to, "Bob");
    EXPECT_TRUE(has(main[0].text, "Hello"));
    // The netmail fields of the first header: destination and origin net and node, zones, the netmail attribute.
    const std::string first = readFile(s.path("msgbase/msghdr.bbs")).substr(0, 187);
    EXPECT_EQ(first.substr(12, 10), std::string("\x9C\x13\xE7\x03\x9C\x13\x01\x00\x02\x02", 10));
    EXPECT_EQ(first[24] & (0x04 | 0x08), 0x04);

    // With "Imp. netmail to SysOp" the SysOp's and the users' mail goes too, 'sysop' under the SysOp's name, and
    // with "Set Pvt on import" marked private.
    s.config().mbOptions |= kMbImportNetmailToSysop;
    s.config().mailOptions |= kMailSetPvtOnImport;
    s.system.writeConfig();
    r = import({"/A"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(netmailLeft(), (std::vector<std::string>{"3.msg", "4.msg", "7.msg", "8.msg", "9.msg"}));
    const std::vector<StoredMessage> now = s.hudson(kMainBoard);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[2].to, "Test Sysop");
    EXPECT_EQ(now[3].to, "Ann User");
    const std::string headers = readFile(s.path("msgbase/msghdr.bbs"));
    ASSERT_EQ(headers.size(), 5u * 187);
    EXPECT_EQ(headers[4 * 187 + 24] & 0x08, 0x08);  // MsgAttr private
}

TEST_F(ImportTest, EmptyFullAndDamagedBases) {
    s.write();
    // Nothing to import: no message, nothing written.
    ProgramResult r = import();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "Importing msg")) << r.output;
    EXPECT_FALSE(s.exists("msgbase/msghdr.tlv"));

    // An index out of step with the headers: nothing is appended to it, the netmail stays.
    writeRawHudsonBase(s.path("msgbase"), {{1, kMainBoard, "One", "01-01-24"}, {2, kMainBoard, "Two", "01-01-24"}});
    std::filesystem::resize_file(s.path("msgbase/msgidx.bbs"), 3);
    s.writeNetmail(1, {.from = kElsewhere, .to = kUs, .toName = "Bob", .subject = "Waiting"});
    const std::string header = readFile(s.path("msgbase/msghdr.bbs"));
    r = import();
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Hudson message base is damaged: msgidx.bbs of 3 bytes does not match 2 headers"))
        << r.output;
    EXPECT_EQ(netmailLeft(), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(readFile(s.path("msgbase/msghdr.bbs")), header);

    // A base at its highest number: the netmail is committed to the temporary files, which cannot be merged; the
    // run ends with code 50 and they wait for a base with room.
    writeRawHudsonBase(s.path("msgbase"), {{32767, kMainBoard, "Last", "01-01-24"}});
    r = import();
    EXPECT_EQ(r.exitCode, 50) << r.output;
    EXPECT_TRUE(has(r.output, "Highest allowed message number has been reached")) << r.output;
    EXPECT_TRUE(has(r.output, "Can't update the message base files")) << r.output;
    EXPECT_EQ(boards()[kMainBoard], (std::vector<std::string>{"Last"}));
    bool inStep = false;
    const std::vector<SeenHudsonRecord> waiting = readRawHudsonBase(s.path("msgbase"), inStep, ".tlv");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].subject, "Waiting");
    EXPECT_TRUE(netmailLeft().empty());
}

TEST_F(ImportTest, RepliesAreLinkedAfterTheImport) {
    s.config().mbOptions |= kMbUpdateReplyChains | kMbSortNewMessages;  // Import links only
    s.write();
    s.writeNetmail(1, {.from = kElsewhere, .to = kUs, .toName = "Bob", .subject = "Question"});
    s.writeNetmail(2, {.from = kElsewhere, .to = kUs, .toName = "Bob", .subject = "Re: Question"});
    const ProgramResult r = import();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Reply chains have been updated")) << r.output;
    EXPECT_FALSE(has(r.output, "sorted")) << r.output;
    bool inStep = false;
    const std::vector<SeenHudsonRecord> base = readRawHudsonBase(s.path("msgbase"), inStep);
    ASSERT_EQ(base.size(), 2u);
    EXPECT_EQ(base[0].next, base[1].number);
    EXPECT_EQ(base[1].prev, base[0].number);
}

// Netmail for us, numbered 1..count, told apart by subject.
void writeOurs(const PackSystem& s, int count) {
    for (int n = 1; n <= count; ++n)
        s.writeNetmail(static_cast<unsigned>(n), {.from = kElsewhere,
                                                  .to = n % 3 == 0 ? kAka : kUs,
                                                  .toName = "Reader " + std::to_string(n),
                                                  .subject = "Netmail " + std::to_string(n)});
}

void expectEachOnce(const PackSystem& s, int count) {
    std::multiset<std::string> stored;
    for (const StoredMessage& m : s.hudson()) stored.insert(m.subject);
    for (int n = 1; n <= count; ++n) EXPECT_EQ(stored.count("Netmail " + std::to_string(n)), 1u) << "Netmail " << n;
    EXPECT_EQ(stored.size(), static_cast<size_t>(count));
    EXPECT_TRUE(s.filesIn("netmail/").empty());
    EXPECT_FALSE(s.exists("tolvo.jnl"));
    EXPECT_TRUE(hudsonIndexesMatch(s.path("msgbase")));
}

constexpr int kKillMails = 12;
constexpr int kTimedMails = 400;

// Runs killed at, or meeting a failing write, sync, rename or delete at, random counted operations (each run
// gets one), then a run without faults: every netmail is in the base once.
TEST_F(ImportTest, KilledOrFailingAtCountedOperationsEachArrivesOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    s.config().mbOptions |= kMbUpdateReplyChains;
    s.write();
    for (const std::string mode : {"kill", "fail"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(s.path("msgbase"));
        std::filesystem::create_directory(s.path("msgbase"));
        writeOurs(s, kKillMails);
        std::mt19937 random(crashSeed(3544));
        int stops = 0, recoveries = 0;
        for (int round = 0; round < 80 && !s.filesIn("netmail/").empty(); ++round) {
            const int at = std::uniform_int_distribution<int>(1, 90)(random);
            ProgramResult r;
            {
                FaultEnvironment fault(mode + ":" + std::to_string(at) + "-" + std::to_string(at));
                r = import();
            }
            recoveries += has(r.output, "Recovering an interrupted run") ? 1 : 0;
            if (r.exitCode == 0) continue;
            if (mode == "kill") {
                ASSERT_EQ(r.exitCode, 128 + 9) << r.output;
            }
            ++stops;
        }
        const ProgramResult last = import();
        ASSERT_EQ(last.exitCode, 0) << last.output;
        EXPECT_GE(stops, mode == "kill" ? 5 : 2);
        if (mode == "kill") {
            EXPECT_GE(recoveries, 2);
        }
        expectEachOnce(s, kKillMails);
    }
}

// Every counted operation of an import of two netmails in turn: killed there, then a write, sync, rename or
// delete failing there (a full disk, a netmail file that cannot be deleted); the next run leaves each netmail in the
// base once.
TEST_F(ImportTest, EachCountedOperationKilledOrFailing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    constexpr int kMails = 2;  // the second import's operations are those of every later one
    s.write();
    int operations = 0;
    for (const std::string mode : {"kill", "fail"}) {
        for (int at = 1; at < (mode == "kill" ? 400 : operations + 1); ++at) {
            SCOPED_TRACE(mode + " at " + std::to_string(at));
            std::filesystem::remove_all(s.path("msgbase"));
            std::filesystem::create_directory(s.path("msgbase"));
            writeOurs(s, kMails);
            ProgramResult r;
            {
                FaultEnvironment fault(mode + ":" + std::to_string(at) + "-" + std::to_string(at));
                r = import();
            }
            if (mode == "kill") {
                if (r.exitCode == 0) break;
                ASSERT_EQ(r.exitCode, 128 + 9) << r.output;
                operations = at;
            }
            const ProgramResult next = import();
            ASSERT_EQ(next.exitCode, 0) << next.output;
            expectEachOnce(s, kMails);
        }
    }
    EXPECT_GT(operations, 20);
}

TEST_F(ImportTest, TimedKillEachArrivesOnce) {
    s.config().mbOptions |= kMbUpdateReplyChains;
    s.write();
    writeOurs(s, kTimedMails);
    std::mt19937 random(crashSeed(35));
    const std::string log = s.path("kills.out");
    for (int round = 0; round < 8 && !s.filesIn("netmail/").empty(); ++round)
        runKilledAfter(s.system, "Import", std::chrono::milliseconds(std::uniform_int_distribution<int>(2, 40)(random)),
                       log);
    const ProgramResult last = import();
    ASSERT_EQ(last.exitCode, 0) << last.output;
    expectEachOnce(s, kTimedMails);
}

}  // namespace
