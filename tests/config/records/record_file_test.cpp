/*
 * Covers the normal life of a RecordFile: creating, opening, reading, writing, inserting,
 * deleting, changing the count and closing. Records pass through one buffer in the object, which
 * the typed views areaRecord and nodeRecord look into, so a test fills the buffer before an insert
 * or write and finds the result there after a read. What reached the disk is checked on raw bytes
 * or through a second RecordFile. Since an open file refuses a second open, the first object must
 * be closed before that, which is why several tests use inner blocks.
 */
#include "config/records/record_file.h"
#include "platform/file_ops.h"
#include "record_file_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns a copy, as the view points into the record buffer and the next read replaces its
// content.
std::string areaTag(RecordFile& file) { return std::string(file.areaRecord().areaName.view()); }

void appendArea(RecordFile& file, std::string_view tag) {
    // The buffer still holds the previous record, and its other fields would be stored with the
    // new one.
    std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), uint8_t{0});
    file.areaRecord().areaName.set(tag);
    ASSERT_TRUE(file.insertRecord(file.recordCount()));
}

// Opens the file anew, so it sees only what was really stored. The caller must have closed its own
// RecordFile, or this open ends as busy.
std::vector<std::string> tagsOnDisk(const TempDir& dir, unsigned maxExports) {
    RecordFile file;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(maxExports)), RecordFileStatus::ok);
    std::vector<std::string> tags;
    for (size_t i = 0; i < file.recordCount(); ++i) {
        EXPECT_TRUE(file.readRecord(i));
        tags.push_back(areaTag(file));
    }
    return tags;
}

}  // namespace

TEST(RecordFile, MissingFilesGetAFreshHeader) {
    struct Case {
        RecordFileKind kind;
        const char* name;
        const char* text;
        uint16_t fileType;
        uint16_t recordSize;
        mode_t mode;
    } cases[] = {
        {RecordFileKind::nodes, "tolvo.nod", "Tolvo Node File rev. 1.1", 0x0202, 256, 0600},
        {RecordFileKind::areas, "tolvo.ar", "Tolvo Area File rev. 1.1", 0x0402, 1512, 0644},
        {RecordFileKind::areaDefaults, "tolvo.ard", "Tolvo Area File rev. 1.1", 0x0401, 1512, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Fixes the umask so that 0644 does not depend on the caller's environment. It is put back
        // before the first ASSERT, which could leave the test early.
        mode_t old = umask(022);
        RecordFile file;
        RecordFileStatus status = file.openRecordFile(dir.path(), c.kind, areaOptions(100));
        umask(old);
        ASSERT_EQ(status, RecordFileStatus::ok);
        EXPECT_EQ(file.recordCount(), 0);
        // The area buffer is sized for the largest maxExports, 512 + 10 * 256 = 3072, and not for
        // the 100 requested. The record size on disk does follow the request: 1512.
        EXPECT_EQ(file.recordBuffer().size(), c.kind == RecordFileKind::nodes ? 256u : 3072u);
        ASSERT_TRUE(file.closeRecordFile());

        std::string bytes = dir.read(c.name);
        ASSERT_EQ(bytes.size(), 50u);
        // The text has 24 characters, so the end mark is followed by 7 zeros to fill the 32 bytes.
        EXPECT_EQ(bytes.substr(0, 32), std::string(c.text) + '\x1A' + std::string(31 - strlen(c.text), '\0'));
        EXPECT_EQ(getLe(bytes, 32, 2), 0x0110u);
        EXPECT_EQ(getLe(bytes, 34, 2), c.fileType);
        EXPECT_EQ(getLe(bytes, 36, 2), 50u);
        EXPECT_NE(getLe(bytes, 38, 4), 0u);
        EXPECT_EQ(getLe(bytes, 46, 2), 0u);
        EXPECT_EQ(getLe(bytes, 48, 2), c.recordSize);
        struct stat st {};
        ASSERT_EQ(stat(dir.file(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
}

TEST(RecordFile, InvalidFilesDoNotOpenAndStayAsTheyWere) {
    // A valid record follows the damaged header where possible, so the status can only come from
    // the fault named in the row.
    std::string goodRecord = rawArea("ECHO", 64, 1);
    std::string badText = areaHeader(1, 1152) + goodRecord;
    badText[0] = 'X';
    struct Case {
        const char* what;
        RecordFileKind kind;
        std::string bytes;
        RecordFileStatus expected;
    } cases[] = {
        {"signature", RecordFileKind::areas, badText, RecordFileStatus::badSignature},
        {"header size 49", RecordFileKind::areas,
         rawHeader("Tolvo Area File rev. 1.1", 0x0402, 1, 1152, 49) + goodRecord, RecordFileStatus::badHeaderSize},
        {"defaults as areas", RecordFileKind::areas, areaHeader(1, 1152, 0x0401) + goodRecord,
         RecordFileStatus::wrongFileType},
        {"areas as defaults", RecordFileKind::areaDefaults, areaHeader(1, 1152) + goodRecord,
         RecordFileStatus::wrongFileType},
        {"nodes as areas", RecordFileKind::areas, nodeHeader(0, 256), RecordFileStatus::wrongFileType},
        {"short header", RecordFileKind::areas, areaHeader(0, 1152).substr(0, 30), RecordFileStatus::shortHeader},
        {"smaller node records", RecordFileKind::nodes, nodeHeader(1, 200) + std::string(200, 'n'),
         RecordFileStatus::recordSizeRefused},
        {"older export layout", RecordFileKind::areas, areaHeader(1, 1024) + std::string(1024, 'a'),
         RecordFileStatus::recordSizeRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const char* name = c.kind == RecordFileKind::nodes   ? "tolvo.nod"
                           : c.kind == RecordFileKind::areas ? "tolvo.ar"
                                                             : "tolvo.ard";
        dir.write(name, c.bytes);
        RecordFile file;
        EXPECT_EQ(file.openRecordFile(dir.path(), c.kind, areaOptions(64)), c.expected);
        // After a refused open the object must behave as closed: an empty buffer, and reading and
        // closing both report failure.
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(file.recordBuffer().empty());
        EXPECT_FALSE(file.readRecord(0));
        EXPECT_FALSE(file.closeRecordFile());
        // A refused file keeps its bytes, whether the fault was in the signature or in a record
        // size that would need the upgrade mode.
        EXPECT_EQ(dir.read(name), c.bytes);
    }
}

TEST(RecordFile, RefusesTheConfigurationKindAndBadMaxExports) {
    TempDir dir;
    RecordFile file;
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::config), RecordFileStatus::badKind);
    EXPECT_EQ(file.openRecordFile(dir.path(), static_cast<RecordFileKind>(4)), RecordFileStatus::badKind);
    // 63 and 257 lie just outside the accepted range of 64 to 256.
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(63)), RecordFileStatus::badMaxExports);
    EXPECT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas, areaOptions(257)),
              RecordFileStatus::badMaxExports);
    // A missing file is normally created on open, so the arguments must be checked before the disk
    // is touched.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.cfg")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.ar")));
}

TEST(RecordFile, FindsAnUpperCaseFileName) {
    TempDir dir;
    dir.write("TOLVO.AR", areaHeader(1, 1152) + rawArea("UPPER", 64, 0));
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
    ASSERT_TRUE(file.readRecord(0));
    EXPECT_EQ(areaTag(file), "UPPER");
    // Had the search been case-sensitive, an empty tolvo.ar would now stand beside the real file
    // and hide its areas.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.ar")));
}

TEST(RecordFile, RecordsWrittenThroughTheStructsLieAtTheirOffsets) {
    TempDir dir;
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::nodes), RecordFileStatus::ok);
        for (uint16_t i = 0; i < 3; ++i) {
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), uint8_t{0});
            file.nodeRecord().node = {2, 280, static_cast<uint16_t>(10 + i), 0};
            file.nodeRecord().packetPwd.set("SECRET");
            // i equals the current count here, so each insert appends.
            ASSERT_TRUE(file.insertRecord(i));
        }
        // The read is needed: after the loop the buffer holds node 12, and writing it to place 1
        // would replace node 11.
        ASSERT_TRUE(file.readRecord(1));
        file.nodeRecord().lastSent = 0x01020304;
        ASSERT_TRUE(file.writeRecord(1));
        ASSERT_TRUE(file.closeRecordFile());
    }
    std::string bytes = dir.read("tolvo.nod");
    ASSERT_EQ(bytes.size(), 50u + 3 * 256);
    EXPECT_EQ(getLe(bytes, 46, 2), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = 50 + 256 * i;
        // The buffer was zeroed before each insert, so the signature is supplied by insertRecord
        // and not by the caller.
        EXPECT_EQ(bytes.substr(at, 2), "NO");
        EXPECT_EQ(getLe(bytes, at + 8, 2), 10 + i);
        // The explicit length 7 includes the terminator in the comparison.
        EXPECT_EQ(bytes.substr(at + 86, 7), std::string("SECRET\0", 7));
    }
    EXPECT_EQ(getLe(bytes, 50 + 256 + 100, 4), 0x01020304u);
}

TEST(RecordFile, InsertDeleteAndCountKeepTheFileConsistent) {
    TempDir dir;
    // 512 + 10 * 64: these opens pass no options, and the default is 64 exports.
    const size_t rs = 1152;
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
        appendArea(file, "AAA");
        appendArea(file, "CCC");
        std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), uint8_t{0});
        file.areaRecord().areaName.set("BBB");
        // An insert in the middle must move CCC from place 1 to place 2.
        ASSERT_TRUE(file.insertRecord(1));
        // With three records, place 3 would still append. Place 4 would leave a gap.
        EXPECT_FALSE(file.insertRecord(4)) << "beyond the end";
        EXPECT_EQ(fileSize(dir.file("tolvo.ar")), int64_t(50 + 3 * rs));
        EXPECT_EQ(getLe(dir.read("tolvo.ar"), 46, 2), 3u) << "the header is rewritten at once";
    }
    EXPECT_EQ(tagsOnDisk(dir, 64), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
        // Set in the buffer only and never written. Deleting record 0 has to move the later ones
        // forward on disk without using up this content.
        file.areaRecord().areaName.set("KEPT");
        ASSERT_TRUE(file.deleteRecord(0));
        EXPECT_EQ(areaTag(file), "KEPT") << "the caller's record survives";
        // Two records are left, so 2 is one past the last. An insert would accept this place, a
        // delete must not.
        EXPECT_FALSE(file.deleteRecord(2));
        ASSERT_TRUE(file.deleteRecord(1));  // the last one: only cut
        EXPECT_EQ(fileSize(dir.file("tolvo.ar")), int64_t(50 + rs));
        EXPECT_EQ(getLe(dir.read("tolvo.ar"), 46, 2), 1u);
    }
    EXPECT_EQ(tagsOnDisk(dir, 64), (std::vector<std::string>{"BBB"}));
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
        // Grows from one record to three. Only the count changes for now, and closing extends the
        // file with zeroed records, which show up as empty tags.
        ASSERT_TRUE(file.setRecordCount(3));
        EXPECT_EQ(fileSize(dir.file("tolvo.ar")), int64_t(50 + rs)) << "adjusted on close";
        ASSERT_TRUE(file.closeRecordFile());
        EXPECT_FALSE(file.setRecordCount(1));
    }
    EXPECT_EQ(fileSize(dir.file("tolvo.ar")), int64_t(50 + 3 * rs));
    EXPECT_EQ(tagsOnDisk(dir, 64), (std::vector<std::string>{"BBB", "", ""}));
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
        ASSERT_TRUE(file.setRecordCount(0));
    }  // the destructor closes like closeRecordFile
    // Only the header is left.
    EXPECT_EQ(fileSize(dir.file("tolvo.ar")), 50);
}

TEST(RecordFile, UnchangedFileIsNotRewritten) {
    TempDir dir;
    // The 8 bytes behind the last record would be cut by a close that always adjusts the length.
    // Without a change they have to stay.
    const std::string bytes = areaHeader(1, 1152) + rawArea("ECHO", 64, 2) + "trailing";
    dir.write("tolvo.ar", bytes);
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::areas), RecordFileStatus::ok);
    ASSERT_TRUE(file.readRecord(0));
    EXPECT_FALSE(file.readRecord(1)) << "no whole record there";
    ASSERT_TRUE(file.closeRecordFile());
    EXPECT_EQ(dir.read("tolvo.ar"), bytes);
}

TEST(RecordFile, SecondOpenIsRefusedWhileOpen) {
    TempDir dir;
    RecordFile first;
    ASSERT_EQ(first.openRecordFile(dir.path(), RecordFileKind::nodes), RecordFileStatus::ok);
    // Runs in a child process, so the refusal must work between processes. The two checks after it
    // cover another object in this process and the same object again, which reports alreadyOpen
    // and not busy.
    auto openInChild = [&] {
        return inChild([&] {
            RecordFile other;
            return static_cast<int>(other.openRecordFile(dir.path(), RecordFileKind::nodes));
        });
    };
    EXPECT_EQ(openInChild(), static_cast<int>(RecordFileStatus::busy));
    RecordFile sameProcess;
    EXPECT_EQ(sameProcess.openRecordFile(dir.path(), RecordFileKind::nodes), RecordFileStatus::busy);
    EXPECT_EQ(first.openRecordFile(dir.path(), RecordFileKind::nodes), RecordFileStatus::alreadyOpen);
    ASSERT_TRUE(first.closeRecordFile());
    // Works again once the first object is closed, which shows that the lock goes with the close.
    EXPECT_EQ(openInChild(), static_cast<int>(RecordFileStatus::ok));
}

TEST(RecordFile, LargerNodeRecordsKeepTheirUnknownTail) {
    TempDir dir;
    // 44 bytes more than the 256 the struct knows. Such files open without conversion, and the
    // surplus has to survive.
    const size_t rs = 300;
    std::string bytes = nodeHeader(2, rs);
    for (char c : {'x', 'y'}) {
        std::string record(rs, c);
        record.replace(0, 2, "NO");
        bytes += record;
    }
    dir.write("tolvo.nod", bytes);
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(dir.path(), RecordFileKind::nodes), RecordFileStatus::ok);
        EXPECT_EQ(file.recordSize(), rs);
        ASSERT_TRUE(file.readRecord(1));
        // The buffer shows only the known part, so the caller never sees the tail and writeRecord
        // has to leave it alone.
        EXPECT_EQ(file.recordBuffer().size(), 256u);
        file.nodeRecord().lastRcvd = 0;
        ASSERT_TRUE(file.writeRecord(1));
        std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), uint8_t{0});
        // Inserted in front, so both old records move by one place and must take their tails
        // along: 300 bytes each, not 256.
        ASSERT_TRUE(file.insertRecord(0));
        ASSERT_TRUE(file.closeRecordFile());
    }
    std::string after = dir.read("tolvo.nod");
    ASSERT_EQ(after.size(), 50 + 3 * rs);
    EXPECT_EQ(after.substr(50, 2), "NO");
    EXPECT_EQ(after.substr(50 + 2, rs - 2), std::string(rs - 2, '\0')) << "a new record has no stale tail";
    EXPECT_EQ(after.substr(50 + rs, rs), bytes.substr(50, rs)) << "moved whole";
    // This was record 1 before the insert. Its lastRcvd at 96 shows the write, and its tail must
    // still be the original y bytes.
    const std::string third = after.substr(50 + 2 * rs, rs);
    EXPECT_EQ(getLe(third, 96, 4), 0u);
    EXPECT_EQ(third.substr(256), std::string(rs - 256, 'y')) << "bytes past 256 untouched";
}
