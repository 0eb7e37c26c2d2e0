// The area and node lists of the editors: the order they keep, what they put right on opening,
// and what a save leaves on disk, also when it fails.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "managers_fixture.h"
#include "platform/directory.h"
#include "setup/area_manager/area_list.h"
#include "setup/area_manager/export_list_editor.h"
#include "setup/area_manager/jam_files.h"
#include "setup/area_manager/old_layout_copy.h"
#include "setup/node_manager/node_list.h"

namespace {

using Lists = ManagersTest;

// The file is written in the order given, ZED first with its exports shuffled, so the load has to
// sort both levels. Addresses compare by zone, net, node and then point: 1:1/1, 2:5020/2.1,
// 2:5020/9.
TEST_F(Lists, OpeningPutsExportsAndAreasInOrderAndTheSaveKeepsIt) {
    writeAreas({{"ZED", 0, "", {addr(2, 5020, 9), addr(1, 1, 1), addr(2, 5020, 2, 1)}, 0},
                {"ALPHA", 3, "", {addr(2, 5020, 1)}, 4}});
    AreaList list(systemDir(), maxExports());
    ASSERT_EQ(list.load(), AreaListLoad::read);
    // No edit was made; what the load put right already counts as a change, so the corrected order
    // can reach the disk.
    EXPECT_TRUE(list.changed());
    // An empty string means success; on failure save returns a message, as
    // FailedSaveKeepsTheOldFileWhole checks.
    ASSERT_EQ(list.save(1000), "");
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].tag, "ALPHA");
    EXPECT_EQ(areas[1].tag, "ZED");
    EXPECT_EQ(areas[1].exports, (std::vector{addr(1, 1, 1), addr(2, 5020, 2, 1), addr(2, 5020, 9)}));
    EXPECT_EQ(areas[1].groupMask, 1u);  // none becomes group A
    EXPECT_EQ(areas[0].groupMask, 4u);
}

TEST_F(Lists, RenamedAreaMovesToItsPlaceAndInsertsKeepTheOrder) {
    writeAreas({{"B"}, {"D"}, {"F"}});
    AreaList list(systemDir(), maxExports());
    ASSERT_EQ(list.load(), AreaListLoad::read);
    // The edit is made on a copy of the bytes, and the list sees it only through replace, which
    // can then move the record and return its new index.
    std::vector<uint8_t> record(list.record(0).begin(), list.record(0).end());
    areaRecordIn(record).areaName.set("E");
    EXPECT_EQ(list.replace(0, record), 1u);  // D, E, F
    std::vector<uint8_t> fresh = list.blankRecord();
    areaRecordIn(fresh).areaName.set("A");
    // A goes in front and shifts the rest: A, D, E, F. So E is now at 2, and "DA", which falls
    // between D and E, also gives 2.
    EXPECT_EQ(list.insert(fresh), 0u);
    EXPECT_EQ(list.find("E"), 2u);
    EXPECT_FALSE(list.find("B"));
    EXPECT_EQ(list.lowerBound("DA"), 2u);  // incremental search: the first not below the text
}

TEST_F(Lists, NodeLeavesEveryExportListAndInsertsStaySorted) {
    // Four zeroed slots. The last argument of insertExport is the limit that counts, and it may be
    // lower than the number of slots.
    std::vector<ExportEntry> exports(4);
    EXPECT_EQ(insertExport(exports, addr(2, 5020, 5), 4), ExportInsert::inserted);
    EXPECT_EQ(insertExport(exports, addr(2, 5020, 1), 4), ExportInsert::inserted);
    EXPECT_EQ(insertExport(exports, addr(2, 5020, 5), 4), ExportInsert::present);
    // With 1 and 5 stored, a limit of 3 leaves room for one more, giving 1, 3, 5. The next insert
    // is refused although the fourth slot is still empty.
    EXPECT_EQ(insertExport(exports, addr(2, 5020, 3), 3), ExportInsert::inserted);
    EXPECT_EQ(insertExport(exports, addr(2, 5020, 4), 3), ExportInsert::full);  // Max exports reached
    EXPECT_EQ(exports[1].address, addr(2, 5020, 3));

    writeAreas({{"A", 0, "", {addr(2, 5020, 1), addr(2, 5020, 2)}}, {"B", 0, "", {addr(2, 5020, 2)}}, {"C"}});
    AreaList list(systemDir(), maxExports());
    ASSERT_EQ(list.load(), AreaListLoad::read);
    // The result 2 stands for A and B; C has no exports and is not counted.
    EXPECT_EQ(list.removeNodeEverywhere(addr(2, 5020, 2)), 2u);
    ASSERT_EQ(list.save(1000), "");
    const auto areas = readAreas();
    EXPECT_EQ(areas[0].exports, std::vector{addr(2, 5020, 1)});
    EXPECT_TRUE(areas[1].exports.empty());
}

TEST(ExportFlags, EachKeySwitchesItsFlagAndClearsTheOthers) {
    struct Case {
        uint16_t before;
        char key;
        uint16_t after;
    };
    // A key whose flag is set clears it, otherwise its flag replaces whatever was there, even two
    // flags at once. A key that belongs to no flag, such as X, leaves the value as it was.
    const Case cases[] = {
        {kExportLocked, 'R', kExportReadOnly},  // a locked entry made read-only is no longer locked
        {kExportReadOnly, 'R', 0},
        {kExportReadOnly, 'W', kExportWriteOnly},
        {kExportWriteOnly | kExportReadOnly, 'L', kExportLocked},
        {kExportLocked, 'X', kExportLocked},
    };
    for (const Case& c : cases) EXPECT_EQ(exportFlagsAfterKey(c.before, c.key), c.after) << c.key << " " << c.before;
}

// A read-only directory and a full disk (a file size limit): the save says what failed, the old file stays.
TEST_F(Lists, FailedSaveKeepsTheOldFileWhole) {
    // Forty records make a file larger than the 4096 bytes allowed in the full disk round.
    std::vector<AreaSpec> many;
    for (int n = 0; n < 40; ++n) many.push_back({"AREA." + std::to_string(n), 0, "", {addr(2, 5020, 1)}});
    writeAreas(many);
    const std::string before = readFile(systemDir() + "tolvo.ar");
    // The child runs as a user without root's rights and must still be able to open these files,
    // or it would fail before reaching the case under test.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) chmod(entry.path().c_str(), 0777);
    for (const bool fullDisk : {false, true}) {
        // Root is not stopped by directory permissions, and a lowered hard limit cannot be raised
        // again without privilege, so each round has its own child. It returns 0 when the message
        // names the file, 1 when it does not and 2 when the load failed.
        const int code = inChildWithoutRoot(dir.path(), [&] {
            AreaList list(systemDir(), maxExports());
            if (list.load() != AreaListLoad::read) return 2;
            std::vector<uint8_t> fresh = list.blankRecord();
            areaRecordIn(fresh).areaName.set("NEW");
            (void)list.insert(fresh);
            if (fullDisk) {
                // Writing past the size limit raises SIGXFSZ, which kills the process by default.
                // With the signal ignored the write fails with an error instead, and save can
                // report it.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{4096, 4096};  // well below the new file
                setrlimit(RLIMIT_FSIZE, &limit);
            } else {
                // Without write permission on the directory no file can be created, renamed or
                // removed in it. This comes after the load, so both rounds start from the same
                // list.
                chmod(systemDir().c_str(), 0555);
            }
            const std::string failed = list.save(1000);
            // The second round uses the same directory and needs it writable again.
            chmod(systemDir().c_str(), 0755);
            return failed.find("tolvo.ar") != std::string::npos ? 0 : 1;
        });
        ASSERT_NE(code, 99) << "no user without root's rights";
        EXPECT_EQ(code, 0) << (fullDisk ? "full disk" : "read-only directory");
        // Compared byte for byte, so a file cut short or partly rewritten would show. The second
        // round also loads this file.
        EXPECT_EQ(readFile(systemDir() + "tolvo.ar"), before);
    }
}

TEST_F(Lists, NodeFileWithMoreThanTheTosserUsesIsNotCut) {
    std::vector<FtnAddress> nodes;
    // Written from 1030 down to 1, so the order checked at the end can only come from the list's
    // own sorting.
    for (uint16_t n = 1030; n >= 1; --n) nodes.push_back(addr(2, 100, n));
    writeNodes(nodes);
    NodeList list(systemDir());
    ASSERT_EQ(list.load(), NodeListLoad::read);
    EXPECT_EQ(list.size(), 1030u);
    // Being over the limit blocks only insert; the records already loaded stay and are all saved.
    EXPECT_TRUE(list.full());  // no more are added
    EXPECT_FALSE(list.insert(newNodeRecord(0xFF)));
    ASSERT_EQ(list.save(1000), "");
    const auto stored = readNodes();
    ASSERT_EQ(stored.size(), 1030u);
    EXPECT_EQ(stored.front().node, addr(2, 100, 1));  // sorted by address
    EXPECT_EQ(stored.back().node, addr(2, 100, 1030));
}

TEST(OldLayout, AreaRecordsHoldTheOldFieldsInTheirOldPlaces) {
    std::vector<uint8_t> record(areaRecordSize(kMinExportsLimit), 0);
    AreaRecord& area = areaRecordIn(record);
    area.areaName.set("OLD.ECHO");
    // These values do not fit the old layout: an AKA above 15 becomes 0, and of the mask 0x12345
    // only the low 16 bits, 0x2345, are kept.
    area.originAka = 20;
    area.seenByAkas = 0x12345;
    area.securityOrder = kSecurityOrderCurrent;
    area.readSec.flags[0] = 0xAA;
    area.lastTossed = 0x01020304;
    // The second slot is filled and the first left empty, so the check further down proves that a
    // slot keeps its position.
    exportEntriesIn(record, kMinExportsLimit)[1] = ExportEntry{addr(2, 5020, 7), kExportLocked};
    const std::vector<std::vector<uint8_t>> areas{record};
    const std::vector<uint8_t> bytes = oldLayoutAreas(areas, kMinExportsLimit, 1000);
    ASSERT_EQ(bytes.size(), 50u + kOldAreaRecordSize);
    RecordFileHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.revision, 0x0100);
    EXPECT_EQ(header.recordSize, kOldAreaRecordSize);
    EXPECT_NE(header.versionText.view().find("/conv\x1A"), std::string_view::npos);
    const uint8_t* old = bytes.data() + 50;
    // The first 247 bytes are the same in both layouts, so they are copied into a zeroed current
    // record and read through its fields.
    std::vector<uint8_t> frontBytes(kAreaFixedSize, 0);
    std::memcpy(frontBytes.data(), old, 247);
    const AreaRecord& front = areaRecordIn(frontBytes);
    EXPECT_EQ(front.areaName.view(), "OLD.ECHO");
    EXPECT_EQ(+front.originAka, 0);  // above 15
    EXPECT_EQ(+front.oldSeenByAkas, 0x2345);
    FtnAddress second;
    // An old slot is the bare eight-byte address without flags, so the second starts at 247 + 8 =
    // 255. The 512 bytes from 247 to 759 have room for 64 of them.
    std::memcpy(&second, old + 247 + 8, 8);
    EXPECT_EQ(second, addr(2, 5020, 7));
    // The tail moved to 759: the read flags swapped into the older order, and the toss stamp.
    EXPECT_EQ(old[759 + (offsetof(AreaRecord, readSec) - 247) + 6], 0xAA);  // now a not-flag byte
    // A field behind the exports is found at 759 plus its distance from 247 in the current record.
    // The order mark is 0 here because the flags were swapped back.
    EXPECT_EQ(old[759 + (offsetof(AreaRecord, securityOrder) - 247)], 0);
    uint32_t tossed = 0;
    std::memcpy(&tossed, old + 759 + (offsetof(AreaRecord, lastTossed) - 247), 4);
    EXPECT_EQ(tossed, 0x01020304u);
}

TEST(JamFiles, OnlyTheFourFilesOfThatBaseAreDeleted) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("bases/sub"));
    // The last three must survive: a longer name with the same start, the same name with another
    // extension, and a name that differs in case and length.
    for (const char* name : {"echo.jdx", "echo.jhr", "echo.jdt", "echo.jlr", "echo2.jhr", "echo.txt", "ECHOX.jdx"})
        dir.write(std::string("bases/sub/") + name, "x");
    const std::string base = jamBasePath("bases/sub/echo", dir.path() + "/");
    EXPECT_EQ(existingJamFiles(base).size(), 4u);
    EXPECT_TRUE(deleteJamFiles(base).empty());
    std::vector<std::string> left = listDirectory(dir.file("bases/sub"));
    // A directory is listed in no fixed order; sorted by bytes, capitals come first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ECHOX.jdx", "echo.txt", "echo2.jhr"}));
    EXPECT_EQ(removeEmptyDirectories(base, dir.path() + "/"), 0);  // not empty: stays

    dir.write("bases/sub2/other.jhr", "x");
    // No file of the base "gone" exists; only its directory counts. The removal climbs from er to
    // deep and stops at bases, which still holds sub.
    std::filesystem::create_directories(dir.file("bases/deep/er"));
    const std::string empty = jamBasePath("bases/deep/er/gone", dir.path() + "/");
    EXPECT_EQ(removeEmptyDirectories(empty, dir.path() + "/"), 2);  // er and deep, not bases
    EXPECT_TRUE(std::filesystem::exists(dir.file("bases")));
}

}  // namespace

namespace {

// A file that is no record file (the oldest layout, or damage) is refused with what is wrong and left as it is.
TEST_F(Lists, AnUnreadableAreaFileIsRefusedAndLeftAlone) {
    // Plain filler without a valid header, so the load has nothing to recognise and must not
    // replace the file with an empty list.
    const std::string old(772 * 3, 'x');
    dir.write("tolvo.ar", old);
    AreaList list(systemDir(), maxExports());
    EXPECT_EQ(list.load(), AreaListLoad::refused);
    EXPECT_NE(list.error(), "");
    EXPECT_EQ(readFile(systemDir() + "tolvo.ar"), old);
    // The node list keeps the same contract: refused, a reason in error(), and the bytes
    // untouched.
    dir.write("tolvo.nod", std::string(128 * 2, 'y'));
    NodeList nodes(systemDir());
    EXPECT_EQ(nodes.load(), NodeListLoad::refused);
    EXPECT_NE(nodes.error(), "");
    EXPECT_EQ(readFile(systemDir() + "tolvo.nod"), std::string(128 * 2, 'y'));
}

}  // namespace
