/*
 * Opens area and node files whose stored record size differs from the wanted one, which makes
 * openRecordFile rewrite them through a temporary tolvo.$$$ next to the original. The tests build
 * the old file as raw bytes with the fixture's helpers, open it with the wanted maxExports and
 * upgrade mode, and close it. They then read the raw result back, so the checks do not rely on the
 * class that wrote it. The failure cases demand that the original keeps its bytes. The last test
 * checks the naming of the temporary directly.
 */
#include "config/records/record_conversion.h"
#include "config/records/record_file.h"
#include "platform/locks.h"
#include "record_file_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>

namespace {

// An area record is 512 bytes plus 10 for each export entry: 64 entries give 1152 bytes, 100 give
// 1512. The records are tagged AREA0, AREA1 and so on, so their order can be checked after a
// conversion.
std::string areaFile(unsigned maxExports, unsigned used, uint16_t count = 3) {
    std::string bytes = areaHeader(count, 512 + 10 * maxExports);
    for (uint16_t i = 0; i < count; ++i) bytes += rawArea("AREA" + std::to_string(i), maxExports, used);
    return bytes;
}

// Header fields that a conversion must carry over, and the new record size.
void expectConvertedHeader(const std::string& bytes, uint16_t count, uint16_t recordSize) {
    // Guards the fixed header offsets read below. A failure leaves only this helper, and the
    // calling test goes on.
    ASSERT_GE(bytes.size(), 50u);
    EXPECT_EQ(bytes.substr(0, 5), "Tolvo");
    EXPECT_EQ(getLe(bytes, 34, 2), 0x0402u);
    EXPECT_EQ(getLe(bytes, 36, 2), 50u);
    EXPECT_EQ(getLe(bytes, 38, 4), 1000000000u) << "creation time kept";
    EXPECT_EQ(getLe(bytes, 46, 2), count);
    EXPECT_EQ(getLe(bytes, 48, 2), recordSize);
    // The exact size rules out leftovers behind the last record. Three records of 1512 bytes make
    // 4586 in all.
    EXPECT_EQ(bytes.size(), 50u + size_t(count) * recordSize);
}

void expectExports(const std::string& bytes, size_t recordSize, unsigned maxExports, unsigned used) {
    // Looks at whole records only and so passes silently on a file that is too short. Call
    // expectConvertedHeader first, as it settles the size.
    for (size_t r = 0; 50 + (r + 1) * recordSize <= bytes.size(); ++r) {
        const std::string record = bytes.substr(50 + r * recordSize, recordSize);
        for (unsigned i = 0; i < maxExports; ++i) {
            // An entry is an address of four 16-bit numbers followed by its flags at + 8. The node
            // at + 4 counts from 1, which shows that the entries kept their order.
            const size_t at = 512 + 10 * i;
            SCOPED_TRACE("record " + std::to_string(r) + " entry " + std::to_string(i));
            if (i < used) {
                EXPECT_EQ(getLe(record, at + 4, 2), i + 1);
                EXPECT_EQ(getLe(record, at + 8, 2), kExportReadOnly);
            } else {
                EXPECT_EQ(record.substr(at, 10), std::string(10, '\0'));
            }
        }
    }
}

}  // namespace

TEST(RecordConversion, RaisedMaxExportsNeedsTheSetupProgram) {
    TempDir dir;
    const std::string old = areaFile(64, 64);
    dir.write("tolvo.ar", old);
    RecordFile file;
    // Without upgrade mode a larger record size is refused, and the refusal must leave the file as
    // it was.
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(100)),
              RecordFileStatus::recordSizeRefused);
    EXPECT_EQ(dir.read("tolvo.ar"), old);

    // The same object opens again, so the refused attempt must not have left it half open.
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(100, true)), RecordFileStatus::ok);
    EXPECT_EQ(file.recordSize(), 1512u);
    ASSERT_TRUE(file.readRecord(2));
    EXPECT_EQ(file.areaRecord().areaName.view(), "AREA2");
    // The span covers the room for 100 entries, while usedExports finds the 64 that were filled
    // before the conversion.
    EXPECT_EQ(file.exportEntries().size(), 100u);
    EXPECT_EQ(usedExports(file.exportEntries()).size(), 64u);
    ASSERT_TRUE(file.closeRecordFile());

    const std::string converted = dir.read("tolvo.ar");
    expectConvertedHeader(converted, 3, 1512);
    expectExports(converted, 1512, 100, 64);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.$$$")));
}

TEST(RecordConversion, LoweredMaxExportsConvertsInEveryMode) {
    for (bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "setup program" : "tosser");
        TempDir dir;
        // 80 entries are in use and only 64 have room afterwards. The first 64 are kept and the
        // last 16 are dropped, with or without upgrade mode.
        dir.write("tolvo.ar", areaFile(100, 80));
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(64, upgrade)),
                  RecordFileStatus::ok);
        ASSERT_TRUE(file.closeRecordFile());
        const std::string converted = dir.read("tolvo.ar");
        expectConvertedHeader(converted, 3, 1152);
        expectExports(converted, 1152, 64, 64);
        EXPECT_EQ(converted.substr(50 + 4, 5), "AREA0");
    }
}

TEST(RecordConversion, OlderExportLayoutIsUpgraded) {
    TempDir dir;
    // In this layout the entries sit inside the record: 64 of 8 bytes from offset 247 to 759. The
    // fields that follow them lie 512 bytes later than they do now, so lastTossed, now at 318, is
    // found at 759 + 71 = 830.
    std::string bytes = areaHeader(2, 1024);
    for (uint16_t r = 0; r < 2; ++r) {
        std::string record(1024, '\0');
        record.replace(0, 2, "AE");
        record.replace(4, 4, "OLD" + std::to_string(r));
        for (uint16_t j = 0; j < 64; ++j) {
            // Only zone and node are written. Net and point stay zero, which gives the address
            // 1:0/n expected below.
            putLe(record, 247 + 8 * j, 2, 1);
            putLe(record, 247 + 8 * j + 4, 2, j + 1);
        }
        putLe(record, 759 + (318 - 247), 4, 0x12345678);  // lastTossed, old place
        bytes += record;
    }
    dir.write("tolvo.ar", bytes);
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(80, true)), RecordFileStatus::ok);
    EXPECT_EQ(file.recordSize(), 1312u);
    for (size_t r = 0; r < 2; ++r) {
        ASSERT_TRUE(file.readRecord(r));
        AreaRecord& area = file.areaRecord();
        EXPECT_EQ(area.areaName.view(), "OLD" + std::to_string(r));
        // The old records were built with zero bytes here, so this option is set by the
        // conversion.
        EXPECT_TRUE(area.options & kAreaBbsExport);
        // The unary plus makes a plain value. EXPECT_EQ takes its arguments by reference, and a
        // four-byte field at offset 318 is not aligned for one.
        EXPECT_EQ(+area.lastTossed, 0x12345678u);
        std::span<ExportEntry> exports = file.exportEntries();
        for (uint16_t j = 0; j < 64; ++j) {
            EXPECT_EQ(exports[j].address, (FtnAddress{1, 0, static_cast<uint16_t>(j + 1), 0}));
            // An old entry had 8 bytes and no flags, so the new field must start at zero.
            EXPECT_EQ(+exports[j].flags, 0);
        }
        for (size_t j = 64; j < 80; ++j) EXPECT_EQ(exports[j].address.zone, 0);
    }
}

TEST(RecordConversion, SmallerNodeRecordsGrowInTheSetupProgramOnly) {
    TempDir dir;
    std::string bytes = nodeHeader(1, 200) + std::string(200, 'n');
    dir.write("tolvo.nod", bytes);
    // A stale temporary, longer than the result and readable by everyone.
    dir.write("tolvo.$$$", std::string(5000, 's'));
    chmod(dir.file("tolvo.$$$").c_str(), 0644);
    chmod(dir.file("tolvo.nod").c_str(), 0644);
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::nodes, areaOptions(64, true)), RecordFileStatus::ok);
    ASSERT_TRUE(file.closeRecordFile());
    const std::string converted = dir.read("tolvo.nod");
    // 306 bytes also prove that the 5000 bytes of the old temporary were cut off and not merely
    // overwritten at the front.
    ASSERT_EQ(converted.size(), 50u + 256);
    EXPECT_EQ(getLe(converted, 48, 2), 256u);
    EXPECT_EQ(converted.substr(50, 200), std::string(200, 'n'));
    // 50 + 200 is the end of the old record. The 56 bytes it grew by must be zero.
    EXPECT_EQ(converted.substr(250), std::string(56, '\0'));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("tolvo.nod").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "passwords stay private";
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.$$$")));
}

TEST(RecordConversion, AreaFileKeepsItsPermissions) {
    TempDir dir;
    dir.write("tolvo.ar", areaFile(100, 1, 1));
    // Group write is the telling bit: a newly created file under the common umask 022 would not
    // have it, so the mode must be taken over from the original.
    chmod(dir.file("tolvo.ar").c_str(), 0664);
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(64)), RecordFileStatus::ok);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("tolvo.ar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST(RecordConversion, FailedWriteLeavesTheOriginal) {
    TempDir dir;
    const std::string old = areaFile(64, 10, 4);
    dir.write("tolvo.ar", old);
    // The converted file would be 50 + 4 x 1512 bytes; let the writes fail half way.
    int status = inChild([&] {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the conversion has to handle.
        signal(SIGXFSZ, SIG_IGN);
        // 3000 bytes end inside the second record, which runs from 1562 to 3074. The limit applies
        // to the whole process and a lowered hard limit cannot normally be raised again, hence the
        // child. The original, 4658 bytes long, was written before the limit applied.
        rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
        RecordFile file;
        return static_cast<int>(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(100, true)));
    });
    EXPECT_EQ(status, static_cast<int>(RecordFileStatus::conversionFailed));
    EXPECT_EQ(dir.read("tolvo.ar"), old);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.$$$")));
}

TEST(RecordConversion, MissingRecordsFailTheConversion) {
    TempDir dir;
    std::string old = areaFile(100, 3, 3);
    // 4586 bytes become 4486, so the third record has 1412 of its 1512 bytes. The conversion must
    // fail and neither drop that record nor pad it.
    old.resize(old.size() - 100);  // the header promises more than the file holds
    dir.write("tolvo.ar", old);
    RecordFile file;
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(64)),
              RecordFileStatus::conversionFailed);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.read("tolvo.ar"), old);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.$$$")));
}

TEST(RecordConversion, BusyTemporaryFailsWithoutTouchingIt) {
    TempDir dir;
    const std::string old = areaFile(100, 3, 1);
    dir.write("tolvo.ar", old);
    dir.write("tolvo.$$$", "someone else's");
    // The holder has to stay alive during the open below, as it keeps the temporary locked.
    File holder = openExclusive(dir.file("tolvo.$$$"), kOpenReadWrite);
    ASSERT_TRUE(holder);
    RecordFile file;
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(64)),
              RecordFileStatus::conversionFailed);
    EXPECT_EQ(dir.read("tolvo.ar"), old);
    // The temporary may only be emptied once its lock is held. Emptying it while opening it would
    // destroy the other owner's data.
    EXPECT_EQ(dir.read("tolvo.$$$"), "someone else's");
}

TEST(RecordConversion, TemporaryNameReplacesTheExtension) {
    EXPECT_EQ(conversionTempPath("/sys/tolvo.ar"), "/sys/tolvo.$$$");
    EXPECT_EQ(conversionTempPath("/sys/TOLVO.NOD"), "/sys/TOLVO.$$$");
    // A dot in a directory name is not an extension; with none in the file name, the new one is
    // appended.
    EXPECT_EQ(conversionTempPath("/a.b/tolvo"), "/a.b/tolvo.$$$");
}
