// The BBS programs' area files of AutoExport, written by the real "TolkitW64 AddNew /A" and read back field by
// field: board records from netmail boards, system boards and areas, JAM areas by board code and appended.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/config_options.h"
#include "config/records/record_file.h"
#include "file_bytes.h"
#include "tosser/toss_system.h"

namespace {

// Each test calls exportFor() with a bbsProgram number, which saves the fixture's configuration
// and areas, patches the area records and starts the export tool. The test then cuts the written
// file into fixed-size records and compares bytes at literal offsets. In the files with a record
// per board, board n is record n - 1, so board 10 starts at 9 times the record size. Options set
// through s.config() stay set for later exports in the same test and reach the disk at the next
// exportFor().
bool allZero(const std::string& bytes, size_t offset, size_t size) {
    return bytes.substr(offset, size).find_first_not_of('\0') == std::string::npos;
}

// Both bits are set in the areas expected in the files. HUDSON.OFF has just the first, which makes
// it the negative case.
constexpr uint16_t kExported = kAreaActive | kAreaBbsExport;

class BbsAreaFilesTest : public TossRunTest {
protected:
    void SetUp() override {
        ConfigRecord& c = s.config();
        c.akaList[1].address = {2, 5020, 999, 1};
        c.recoveryBoard = 3;  // bad 1, dupe 2 from the fixture
        c.netmailBoard[0] = 20;
        // AKAs 0 and 1 share board 20, so the export has to settle on one of them. The first test
        // expects AKA 0 in that board's record.
        c.netmailBoard[1] = 20;
        c.netmailBoard[2] = 21;
        // These 36 characters fit whole in the RemoteAccess name field but exceed the 30 that
        // boards.bbs keeps, so one comment tests both the full and the cut form.
        std::strcpy(c.netBoardComment[2], "Second net board with a long comment");
        // Differs from the level 10 that exportFor() gives the areas, so a 77 in a record shows
        // that the level came from the netmail board's settings.
        c.netBoardReadSec.level[2] = 77;
        s.system.setDirectory(c.aeBbsAreaPath, "bbs");
        s.areas.clear();
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .options = kExported, .comment = "Hudson comment"});
        s.addArea({.tag = "HUDSON.OFF", .board = 11, .options = kAreaActive});  // not exported
        s.addArea({.tag = "JAM.CODED", .jam = s.path("msgbase/coded"), .options = kExported});
        s.addArea({.tag = "JAM.PLAIN", .jam = s.path("msgbase/plain"), .options = kExported});
        s.addArea({.tag = "LOCAL.HUD", .board = 12, .options = kExported | kAreaLocal});
    }

    // Writes the configuration and areas, lets change() adjust the area records, and exports.
    ProgramResult exportFor(uint16_t program, const std::function<void(AreaRecord&)>& change = {}) {
        s.config().bbsProgram = program;
        // A test may export several times, so the copy left by the previous run is deleted before
        // s.write().
        std::filesystem::remove(s.path("tolvo.ar"));
        s.write();
        RecordFile file;
        RecordFileOptions options;
        options.maxExports = s.config().maxExports;
        // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which does
        // not compile in a function returning ProgramResult.
        EXPECT_EQ(file.openRecordFile(s.system.root, RecordFileKind::areas, options), RecordFileStatus::ok);
        for (size_t n = 0; n < file.recordCount(); ++n) {
            EXPECT_TRUE(file.readRecord(n));
            AreaRecord& a = file.areaRecord();
            // 250 lies above the 200 Hudson boards. JAM.PLAIN keeps code 0 and so has to be
            // appended after the board records.
            if (a.areaName == "JAM.CODED") a.boardCode = 250;
            a.readSec.level = 10;
            a.readSec.flags[0] = 0x01;  // A1
            a.bbsAttr = kBbsCombined | kBbsDeletes | kBbsAliasesAllowed;
            a.originAka = 1;
            // Runs after the common values are set, so a caller can override them. The default
            // empty function converts to false and is skipped.
            if (change) change(a);
            EXPECT_TRUE(file.writeRecord(n));
        }
        // The file is closed before the tool starts, because the tool is a separate program that
        // reads the records from disk.
        EXPECT_TRUE(file.closeRecordFile());
        return runProgram(s.system, "TolkitW64", {"AddNew", "/A"});
    }
    std::string bbsFile(const std::string& name) { return s.dir.read("bbs/" + name); }
};

TEST_F(BbsAreaFilesTest, OlderRemoteAccessListsTwoHundredBoardsAndNoJamArea) {
    ProgramResult r = exportFor(0);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string ra = bbsFile("messages.ra");
    ASSERT_EQ(ra.size(), 200u * 128);
    // Captures ra by reference, so after ra is assigned again below the same lambda reads the
    // second export. Boards count from 1: record(10) starts at byte 9 * 128 = 1152.
    auto record = [&](unsigned n) { return ra.substr((n - 1) * 128, 128); };
    EXPECT_TRUE(allZero(ra, 0, 128 * 3)) << "Include B/D/R off: the system boards' records stay empty";
    const std::string hudson = record(10);
    EXPECT_EQ(counted(hudson, 0), "HUDSON.ECHO");
    EXPECT_EQ(u8(hudson, 41), 2u) << "echomail";
    EXPECT_EQ(u8(hudson, 43), static_cast<unsigned>(kBbsCombined | kBbsDeletes | kBbsAliasesAllowed));
    EXPECT_EQ(u16(hudson, 48), 10u);
    EXPECT_EQ(u8(hudson, 50), 1u) << "read flags as stored";
    EXPECT_EQ(counted(hudson, 66), "Sample origin");
    EXPECT_EQ(u8(hudson, 127), 1u);
    EXPECT_TRUE(allZero(record(11), 0, 128)) << "an area without BBS Export";
    EXPECT_EQ(u8(record(12), 41), 0u) << "a Local area";
    const std::string netmail = record(20);
    EXPECT_EQ(counted(netmail, 0), "Netmail Main");
    EXPECT_EQ(u8(netmail, 41), 1u);
    EXPECT_EQ(u8(netmail, 127), 0u) << "two AKAs on one board: the lower one";
    EXPECT_EQ(counted(record(21), 0), "Second net board with a long comment");
    // The level comes from netBoardReadSec of AKA 2, the AKA that owns board 21.
    EXPECT_EQ(u16(record(21), 48), 77u);
    EXPECT_EQ(u8(record(21), 127), 2u);
    EXPECT_EQ(ra.find("JAM."), std::string::npos) << "JAM areas are never in the older files";

    // Include B/D/R and "Use comment": the system boards with their names, areas by comment.
    s.config().genOptions |= kGenIncludeBadDupRecovery | kGenBbsAreaUseComment;
    // Exports again with the two options added, so records 1 to 3, empty in the first run, are now
    // filled.
    r = exportFor(0);
    ra = bbsFile("messages.ra");
    EXPECT_EQ(counted(record(1), 0), "Bad messages");
    EXPECT_EQ(counted(record(2), 0), "Duplicate messages");
    EXPECT_EQ(u8(record(3), 42), 3u) << "read-only";
    EXPECT_EQ(u16(record(3), 48), 32000u);
    EXPECT_EQ(counted(record(10), 0), "Hudson comment");
}

TEST_F(BbsAreaFilesTest, NewerRemoteAccessAndProBoardPlaceJamAreasByBoardCodeAndAppendTheRest) {
    for (uint16_t program : {5, 6}) {
        SCOPED_TRACE("bbsProgram " + std::to_string(program));
        const ProgramResult r = exportFor(program);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (program == 5) {
            const std::string ra = bbsFile("messages.ra");
            // The 200-board limit of the older file does not hold here: 250 fixed places come
            // first, and the JAM area without a code becomes record 251.
            ASSERT_EQ(ra.size(), 251u * 224) << "250 board records and the JAM area of board code 0";
            const std::string coded = ra.substr(249 * 224, 224);
            EXPECT_EQ(u16(coded, 0), 250u);
            EXPECT_EQ(counted(coded, 4), "JAM.CODED");
            EXPECT_EQ(u8(coded, 47) & 0x80, 0x80u) << "a JAM area's attribute bit";
            EXPECT_EQ(counted(coded, 145), "msgbase/coded");
            const std::string appended = ra.substr(250 * 224, 224);
            EXPECT_EQ(u16(appended, 0), 251u);
            EXPECT_EQ(counted(appended, 4), "JAM.PLAIN");
            EXPECT_EQ(u16(ra.substr(9 * 224, 224), 52), 10u) << "security as stored";
            const std::string rdx = bbsFile("messages.rdx");
            // The index holds two bytes per record of messages.ra, in the same order: the board
            // number, or 0 where the record is empty. Board 10 is therefore at byte 18.
            ASSERT_EQ(rdx.size(), 251u * 2);
            EXPECT_EQ(u16(rdx, 0), 0u) << "an empty board record";
            EXPECT_EQ(u16(rdx, 9 * 2), 10u);
            EXPECT_EQ(u16(rdx, 249 * 2), 250u);
            EXPECT_EQ(u16(rdx, 250 * 2), 251u);
        } else {
            const std::string pb = bbsFile("messages.pb");
            ASSERT_EQ(pb.size(), 251u * 500);
            const std::string hudson = pb.substr(9 * 500, 500);
            EXPECT_EQ(u16(hudson, 0), 10u);
            EXPECT_EQ(u16(hudson, 2), 0u) << "a Hudson area has no Hudson base number here";
            EXPECT_EQ(cString(hudson, 4, 81), "HUDSON.ECHO");
            // Flag A1 is stored as bit 0 of the first flag byte but is the top bit of this 32-bit
            // field, so the flags cannot be copied over unchanged.
            EXPECT_EQ(u32(hudson, 172), 0x80000000u) << "flag A1, converted";
            EXPECT_EQ(u8(hudson, 169), 1u);
            EXPECT_EQ(cString(hudson, 308, 61), "HUDSON.ECHO");
            const std::string coded = pb.substr(249 * 500, 500);
            EXPECT_EQ(u16(coded, 2), 250u);
            EXPECT_EQ(u8(coded, 87), 3u) << "JAM";
            EXPECT_EQ(cString(coded, 88, 81), "msgbase/coded");
            EXPECT_EQ(u16(pb.substr(250 * 500, 500), 0), 251u);
            EXPECT_EQ(u16(pb.substr(19 * 500, 500), 2), 20u) << "a netmail board keeps its number";
        }
    }
}

TEST_F(BbsAreaFilesTest, SuperBbsQuickBbsAndTag) {
    // The export updates an existing config.bbs, so one must be there first. The 'x' filler
    // reveals any write outside the AKA table, and the temporary stream is closed at the end of
    // this statement, before the tool runs.
    std::ofstream(s.path("bbs/config.bbs"), std::ios::binary) << std::string(1400, 'x');
    ProgramResult r = exportFor(1);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string boards = bbsFile("boards.bbs");
    ASSERT_EQ(boards.size(), 200u * 70);
    const std::string hudson = boards.substr(9 * 70, 70);
    EXPECT_EQ(counted(hudson, 0), "HUDSON.ECHO");
    EXPECT_EQ(u8(hudson, 44), 3u) << "echomail";
    EXPECT_EQ(u8(hudson, 46), 3u) << "aliases allowed";
    EXPECT_EQ(hudson[65], '@') << "an area without a group";
    EXPECT_EQ(u8(hudson, 68), 0x05u) << "Combined and Deletes";
    EXPECT_EQ(counted(boards.substr(20 * 70, 70), 0), "Second net board with a long c") << "cut to 30";
    const std::string config = s.dir.read("bbs/config.bbs");
    ASSERT_EQ(config.size(), 1400u);
    // The table has one byte per board from 1090 to 1289, so board 10 is at 1099 and board 21 at
    // 1110. The bytes on either side, 1089 and 1290, must still be 'x'.
    EXPECT_EQ(config[1090 + 9], 1) << "board 10's AKA";
    EXPECT_EQ(config[1090 + 21 - 1], 2);
    EXPECT_EQ(config[1090], 0);
    EXPECT_EQ(config[1089], 'x');
    EXPECT_EQ(config[1290], 'x');

    // Without config.bbs the run must report failure, yet boards.bbs must still be present
    // afterwards.
    std::filesystem::remove(s.path("bbs/config.bbs"));
    r = exportFor(1);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(has(r.output, "Could not update CONFIG.BBS")) << r.output;
    EXPECT_TRUE(std::filesystem::exists(s.path("bbs/boards.bbs")));

    // Stays set for the export with program 3 as well.
    s.config().genOptions |= kGenIncludeBadDupRecovery;
    r = exportFor(2);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string quick = bbsFile("msgcfg.dat");
    ASSERT_EQ(quick.size(), 200u * 148);
    EXPECT_EQ(counted(quick.substr(148, 148), 0), "Duplicate msgs");
    EXPECT_EQ(u16(quick.substr(148, 148), 124), 32000u) << "template level of a system board";
    const std::string q10 = quick.substr(9 * 148, 148);
    EXPECT_EQ(u8(q10, 41), 3u);
    // This format spreads the attribute bits over separate bytes: Combined at 43, aliases at 44
    // and Deletes at 105.
    EXPECT_EQ(u8(q10, 43), 1u) << "Combined";
    EXPECT_EQ(u8(q10, 44), 1u) << "aliases";
    EXPECT_EQ(u8(q10, 45), 1u);
    EXPECT_EQ(u8(q10, 105), 1u) << "Deletes";

    r = exportFor(3);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string tag = bbsFile("mboards.dat");
    // Records here have no fixed board positions, so the size is checked as a multiple of 505 and
    // the contents by the list of names.
    ASSERT_EQ(tag.size() % 505, 0u);
    std::vector<std::string> names;
    for (size_t at = 0; at < tag.size(); at += 505) names.push_back(counted(tag, at));
    // Order matters as well as content, since the checks below index by it. HUDSON.OFF and both
    // JAM areas must be absent.
    EXPECT_EQ(names, (std::vector<std::string>{"Sent netmail", "Received netmail", "Duplicate messages", "Bad messages",
                                               "Recovery board", "NETMAIL MAIN", "Second net board with a long comment",
                                               "HUDSON.ECHO", "LOCAL.HUD"}));
    // Index 7 is HUDSON.ECHO in the list above.
    const std::string area = tag.substr(7 * 505, 505);
    EXPECT_EQ(u8(area, 65), 2u);
    EXPECT_EQ(u8(area, 66), 2u);
    EXPECT_EQ(u8(area, 67), 10u);
    EXPECT_EQ(area[199], 'A');
    EXPECT_EQ(area[200], 'A');
    EXPECT_EQ(u8(area, 228), 2u);
    EXPECT_EQ(counted(area, 251), "HUDSON.ECHO");
    EXPECT_EQ(u8(area, 284), 1u);
    // The net number of 2:5020/999.1, the address SetUp() gave AKA 1, which exportFor() selects
    // through originAka.
    EXPECT_EQ(u16(area, 286), 5020u);
    EXPECT_EQ(u16(area, 290), 1u) << "the point of AKA 1";
    EXPECT_EQ(u16(area, 461), 10u);
    EXPECT_EQ(tag[2 * 505 + 199], '@');
    EXPECT_EQ(counted(tag.substr(2 * 505, 505), 68), "sent/") << "system boards carry the sent netmail path";
}

}  // namespace
