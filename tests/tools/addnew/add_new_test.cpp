// The real "TolkitW64 AddNew" on temporary system directories: the tags a toss met become areas of tolvo.ar.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/records/bad_echo_list.h"
#include "config/records/record_file.h"
#include "platform/fault_hook.h"
#include "tosser/toss_system.h"

namespace {

// The largest number of areas AddNew still works with; one more and it refuses the whole file. The
// tests below stand on both sides of this edge.
constexpr size_t kMaxAddNewAreasForTest = 8000;

// Holds copies, because the record's text views point into the buffer that the next readRecord
// overwrites. Only the first export is kept, which is enough to see whom a new area is linked to.
struct StoredArea {
    std::string tag;
    uint16_t options = 0;
    uint16_t board = 0;
    std::string jamBase;
    uint32_t groupMask = 0;
    uint16_t originAka = 0;
    FtnAddress firstExport{};
    std::string originLine;
};

// Returns the areas in file order, so a comparison of the result also checks the sorting.
std::vector<StoredArea> readAreas(const TestSystem& system) {
    std::vector<StoredArea> areas;
    RecordFile file;
    RecordFileOptions options;
    // Must match the configuration the file was written with, as the record length follows from
    // it.
    options.maxExports = system.config.maxExports;
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(file.openRecordFile(system.root, RecordFileKind::areas, options), RecordFileStatus::ok);
    for (size_t n = 0; n < file.recordCount(); ++n) {
        EXPECT_TRUE(file.readRecord(n));
        const AreaRecord& r = file.areaRecord();
        areas.push_back({std::string(r.areaName.view()), r.options, r.board, std::string(r.jamBase.view()), r.groupMask,
                         r.originAka, file.exportEntries()[0].address, std::string(r.originLine.view())});
    }
    EXPECT_TRUE(file.closeRecordFile());
    return areas;
}

std::vector<std::string> tagsOf(const std::vector<StoredArea>& areas) {
    std::vector<std::string> tags;
    for (const StoredArea& a : areas) tags.push_back(a.tag);
    return tags;
}

// Writes the list a toss would leave behind, in the order given. The tests pass tags out of order
// on purpose, to see AddNew sort them.
void writeBde(const TestSystem& system, const std::vector<std::string>& tags, FtnAddress from) {
    BadEchoList list;
    for (const std::string& tag : tags) {
        BadEchoEntry e{};
        // The entry is zeroed and one byte is held back, so a tag that is too long is cut but
        // still terminated.
        std::strncpy(e.tag, tag.c_str(), sizeof e.tag - 1);
        e.origin = from;
        e.akaIndex = 0;
        list.entries.push_back(e);
    }
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(writeBadEchoList(system.path("tolvo.bde"), list));
}

class AddNewTest : public TossRunTest {
protected:
    // The command word must come first, so it is put in front of any switches such as "/A".
    ProgramResult addNew(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "AddNew");
        return runProgram(s.system, "TolkitW64", args);
    }
};

TEST_F(AddNewTest, TagsOfATossBecomeAreasFromTheDefaultsInTagOrder) {
    // Drops the fixture's own areas, so that the positions checked below depend only on the two
    // added here.
    s.areas.clear();
    s.addArea({.tag = "B.EXISTING", .jam = s.path("msgbase/c.new")});  // the base a new tag would take
    s.addArea({.tag = "D.EXISTING", .board = 10});
    s.write();
    // kAreaActive is not among the default options; the check below expects AddNew to add it by
    // itself.
    ASSERT_TRUE(writeAreaDefaultsFile(s.system, kDefaultBoardJam, "msgbase/", kAreaSecurity | kAreaBbsExport));
    // The tags arrive as E, A, C and must end up sorted among B and D, which puts the new areas at
    // positions 0, 2 and 4.
    s.dropPacket(
        "inbound/", "00000001.pkt", fromA(),
        {echoMessage("E.NEW", "m", kLinkA), echoMessage("A.NEW", "m", kLinkA), echoMessage("C.NEW", "m", kLinkA)});
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(s.exists("tolvo.bde"));

    r = addNew();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Adding area A.NEW")) << r.output;
    EXPECT_TRUE(has(r.output, "Areas added: 3, areas already present: 0")) << r.output;
    EXPECT_FALSE(s.exists("tolvo.bde"));
    const std::vector<StoredArea> areas = readAreas(s.system);
    EXPECT_EQ(tagsOf(areas), (std::vector<std::string>{"A.NEW", "B.EXISTING", "C.NEW", "D.EXISTING", "E.NEW"}));
    for (size_t n : {0u, 2u, 4u}) {
        const StoredArea& a = areas[n];
        EXPECT_EQ(a.options, kAreaActive | kAreaSecurity | kAreaBbsExport) << a.tag;
        EXPECT_EQ(a.firstExport, kLinkA) << a.tag << ": linked to its sender";
        EXPECT_EQ(a.groupMask, 1u) << a.tag << ": group A when the defaults have none";
        EXPECT_EQ(a.board, 0) << a.tag;
        EXPECT_EQ(a.originLine, "New area origin") << a.tag;
    }
    EXPECT_EQ(areas[0].jamBase, "msgbase/a.new");
    // The base name comes from the tag in lower case. C.NEW would get msgbase/c.new, but
    // B.EXISTING has that one, so a 0 is appended.
    EXPECT_EQ(areas[2].jamBase, "msgbase/c.new0") << "a base in use is not taken again";

    // The new areas are real: the next toss stores their mail and sends it back to no one but the sender.
    s.dropPacket("inbound/", "00000002.pkt", fromA(), {echoMessage("C.NEW", "now configured", kLinkA)});
    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Exactly one message: the first one for C.NEW came before the area existed and isn't in this
    // base.
    EXPECT_EQ(s.jam(s.path("msgbase/c.new0")).size(), 1u) << r.output;
    EXPECT_FALSE(s.exists("tolvo.bde"));
}

TEST_F(AddNewTest, HudsonBoardsPresentTagsAndMissingDefaults) {
    s.areas.clear();
    s.addArea({.tag = "OLD.ONE", .board = 3});
    s.addArea({.tag = "OLD.TWO", .board = 0, .jam = s.path("msgbase/oldtwo")});
    // Together with the fixture's boards 1 and 2 and OLD.ONE on 3, the recovery board 4 and the
    // netmail board 5 leave 6 as the lowest free board, until the block below takes that one too.
    s.config().recoveryBoard = 4;
    s.config().netmailBoard[1] = 5;  // bad board 1, dupe board 2 from the fixture
    s.write();
    {  // a JAM area's board code counts as used too
        RecordFile file;
        RecordFileOptions options;
        options.maxExports = s.config().maxExports;
        ASSERT_EQ(file.openRecordFile(s.system.root, RecordFileKind::areas, options), RecordFileStatus::ok);
        // Record 1 is OLD.TWO, the JAM area, whose board itself is 0; only its boardCode claims 6.
        ASSERT_TRUE(file.readRecord(1));
        file.areaRecord().boardCode = 6;
        ASSERT_TRUE(file.writeRecord(1));
        ASSERT_TRUE(file.closeRecordFile());
    }
    ASSERT_TRUE(writeAreaDefaultsFile(s.system, kDefaultBoardHudson, ""));
    // Four tags with four cases: two new ones, one present in another letter case, and one with
    // control bytes, which is neither added nor counted as present. Hence 2 added and 1 present.
    writeBde(s.system, {"NEW.B", "old.one", "NEW.A", "BAD\x1b[2J"}, kLinkB);
    ProgramResult r = addNew();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Area old.one is already present")) << r.output;
    EXPECT_TRUE(has(r.output, "Areas added: 2, areas already present: 1")) << r.output;
    EXPECT_FALSE(has(r.output, "\x1b")) << "a tag with control bytes is never printed as it is";
    std::vector<StoredArea> areas = readAreas(s.system);
    ASSERT_EQ(tagsOf(areas), (std::vector<std::string>{"NEW.A", "NEW.B", "OLD.ONE", "OLD.TWO"}));
    // NEW.A stands behind NEW.B in the list and the list is worked from its end, so NEW.A gets
    // board 7 and NEW.B gets 8.
    EXPECT_EQ(areas[0].board, 7) << "taken from the last entry: the lowest board free of every other use";
    EXPECT_EQ(areas[1].board, 8);
    EXPECT_EQ(areas[0].firstExport, kLinkB);

    // Without area defaults: Active and Security, group A, pass-through.
    std::filesystem::remove(s.path("tolvo.ard"));
    writeBde(s.system, {"PLAIN.NEW"}, kLinkC);
    r = addNew();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    areas = readAreas(s.system);
    // The four areas from before plus PLAIN.NEW, which sorts behind OLD.TWO and so is at index 4.
    ASSERT_EQ(areas.size(), 5u);
    EXPECT_EQ(areas[4].tag, "PLAIN.NEW");
    EXPECT_EQ(areas[4].options, kAreaActive | kAreaSecurity);
    EXPECT_EQ(areas[4].groupMask, 1u);
    // Board 0 together with an empty JAM base is what makes the area pass-through.
    EXPECT_EQ(areas[4].board, 0);
    EXPECT_TRUE(areas[4].jamBase.empty());

    // No tolvo.bde: nothing to do, said with two zeros.
    r = addNew();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Areas added: 0, areas already present: 0")) << r.output;
    EXPECT_EQ(readAreas(s.system).size(), 5u);
}

// tolvo.ar of count areas "A0000", "A0001", ... written whole.
void writeManyAreas(const TestSystem& system, size_t count) {
    // Puts the file together in memory instead of inserting thousands of records one by one. The
    // count goes into the header as 16 bits, which the 8001 used below fits.
    const uint16_t size = areaRecordSize(system.config.maxExports);
    const RecordFileHeader header =
        makeRecordFileHeader(RecordFileKind::areas, size, 1, 1, static_cast<uint16_t>(count));
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    std::string record(size, '\0');
    std::memcpy(record.data(), recordKindInfo(RecordFileKind::areas).signature.data(), 2);
    for (size_t n = 0; n < count; ++n) {
        // The same record string serves for every area: only name and options are written, and the
        // rest, exports included, stays zero.
        AreaRecord& r = *reinterpret_cast<AreaRecord*>(record.data());
        char tag[24];
        // Four digits with leading zeros make text order equal number order, so the file is sorted
        // as it is written; without them "A10" would come before "A2".
        std::snprintf(tag, sizeof tag, "A%04zu", n);
        r.areaName.set(tag);
        r.options = kAreaActive;
        bytes += record;
    }
    // The temporary stream replaces an older file and is closed at the end of the statement, so
    // the bytes are on disk before a program is started.
    std::ofstream(system.path("tolvo.ar"), std::ios::binary) << bytes;
}

// The lists stop at 8000 areas: what does not fit stays in tolvo.bde, and a larger file changes nothing.
TEST_F(AddNewTest, AFullAreaFileKeepsTheTagsThatDoNotFit) {
    s.system.writeConfig();
    writeManyAreas(s.system, kMaxAddNewAreasForTest);
    // One tag that no longer fits and one that is present. Only the first may stay in tolvo.bde,
    // and a list with no room is still exit code 0.
    writeBde(s.system, {"ZZZ.NEW", "A0001"}, kLinkA);
    ProgramResult r = addNew();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Area A0001 is already present")) << r.output;
    EXPECT_TRUE(has(r.output, "1 tags kept in tolvo.bde")) << r.output;
    const BadEchoList left = readBadEchoList(s.path("tolvo.bde"));
    ASSERT_EQ(left.entries.size(), 1u);
    EXPECT_STREQ(left.entries[0].tag, "ZZZ.NEW");
    EXPECT_EQ(readAreas(s.system).size(), kMaxAddNewAreasForTest);

    // One area over the limit. ZZZ.NEW is still waiting from the first half, so there is something
    // to refuse.
    writeManyAreas(s.system, kMaxAddNewAreasForTest + 1);
    // An export directory is set so that the missing areas.bbs below is due to the limit and not
    // to an empty setting.
    s.system.setDirectory(s.config().aeAreasBbsPath, "export");
    s.system.writeConfig();
    r = addNew({"/A"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "more than 8000 areas: no areas added")) << r.output;
    EXPECT_TRUE(has(r.output, "more than 8000 areas: AutoExport wrote nothing")) << r.output;
    EXPECT_FALSE(s.exists("export/areas.bbs"));
    EXPECT_TRUE(s.exists("tolvo.bde"));
}

// A failure or a kill at any write of the change keeps tolvo.bde with the old tolvo.ar, or leaves the new
// tolvo.ar without it (completed by the next program); run again, AddNew never doubles nor loses an area.
TEST_F(AddNewTest, FailedOrKilledWriteKeepsTheTagsUntilTheAreasAreSaved) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    // The fixture's three areas with the two new ones sorted in. Each round must end here,
    // wherever the fault struck.
    const std::vector<std::string> expected{"HUDSON.ECHO", "JAM.ECHO", "NEW.ONE", "NEW.TWO", "PASS.ECHO"};
    for (const char* mode : {"fail", "kill"}) {
        // Each n moves the fault to a later point. Where n lies beyond the last write, the run
        // simply succeeds and the same checks hold.
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(std::string(mode) + ":" + std::to_string(n));
            // Removes the areas added by the round before, so that each one starts from three.
            std::filesystem::remove(s.path("tolvo.ar"));
            s.write();
            writeBde(s.system, {"NEW.TWO", "NEW.ONE"}, kLinkA);
            // The program inherits the environment of the test. The variable is cleared right
            // after the run, or the repeat below would be struck as well.
            setenv("TOLVO_FAULT", (std::string(mode) + ":" + std::to_string(n)).c_str(), 1);
            const ProgramResult r = addNew();
            unsetenv("TOLVO_FAULT");
            const bool bdeLeft = s.exists("tolvo.bde");
            if (r.exitCode == 0) {
                EXPECT_FALSE(bdeLeft) << r.output;
            }
            // While tolvo.cfg.replace exists the change is half done and the next program
            // completes it, so the old count of 3 is required only without that file.
            if (bdeLeft && !s.exists("tolvo.cfg.replace")) {
                EXPECT_EQ(readAreas(s.system).size(), 3u) << "tolvo.bde kept with the old tolvo.ar\n" << r.output;
            }
            // If the first run got through, this one finds no list and adds nothing; otherwise it
            // adds both tags. The result is the same either way.
            const ProgramResult again = addNew();
            ASSERT_EQ(again.exitCode, 0) << again.output;
            EXPECT_FALSE(s.exists("tolvo.bde"));
            EXPECT_EQ(tagsOf(readAreas(s.system)), expected) << r.output << again.output;
        }
    }
}

}  // namespace
