// Every stored field at its byte offset and width: bytes placed by hand read back through
// the structs, and fields set through the structs land on exactly those bytes.
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/record_file_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Tables of descriptors drive the layout checks: NUM and TEXT build one entry per field, pairing
// its expected place with lambdas that read and write it. checkNumbers and checkTexts walk such a
// table and give each field a fresh zeroed record, so one field cannot hide a mistake in another.
// The last two tests cover the export entries behind the fixed part of an area record, where a
// zero zone ends the list.
template <class Record>
struct NumberField {
    const char* name;
    size_t offset;
    size_t width;
    // Must fit in width bytes, since putLittleEndian drops the rest. A nonzero top byte exercises
    // the full width: 0xBEEF needs both bytes, while 200 would also fit a one-byte field.
    uint64_t value;
    // Type erasure lets fields of different types share one table. The getter widens to 64 bits,
    // so a signed byte field holding 0x81 would come back as 0xFFFFFFFFFFFFFF81 and fail.
    std::function<uint64_t(Record&)> get;
    std::function<void(Record&, uint64_t)> set;
};

template <class Record>
struct TextField {
    const char* name;
    size_t offset;
    size_t width;  // including the terminator
    std::function<std::string_view(Record&)> get;
    std::function<void(Record&, std::string_view)> set;
};

// The setter converts to the field's own type before assigning. Array elements need
// remove_cvref_t: decltype(r.signature[0]) is a reference type, and the cast must make a value
// instead.
#define NUM(R, field, off, w, val)                                                                                    \
    NumberField<R> {                                                                                                  \
#field, off, w, val,                                                                                          \
            [](R &                                                                                                    \
               r) { return uint64_t(r.field); },                                                                      \
                                              [](R & r,                                                               \
                                                 uint64_t v) { r.field = std::remove_cvref_t<decltype(r.field)>(v); } \
    }
#define TEXT(R, field, off, w)                                                                                  \
    TextField<R> {                                                                                              \
#field, off, w, [](R & r) { return r.field.view(); }, [](R & r, std::string_view v) { r.field.set(v); } \
    }

// Shifting keeps the result independent of the host's byte order: 0x1234 at width 2 gives 0x34,
// then 0x12. Bounds are not checked, so offset + width must stay within the vector and width
// within 8.
void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, size_t width, uint64_t value) {
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Text of exactly the field's capacity, so a narrower field would cut it.
std::string fullText(size_t width) {
    std::string text;
    // Comparing i + 1 keeps width 0 from wrapping around. Width 9 gives the eight letters
    // abcdefgh; neighbouring letters differ, so a shifted copy shows.
    for (size_t i = 0; i + 1 < width; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// Reading and writing are checked separately, because a getter and setter sharing the same wrong
// offset would still agree with each other. Record must be trivially copyable for the memcpy
// calls.
template <class Record>
void checkNumbers(const std::vector<NumberField<Record>>& fields) {
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes(sizeof(Record), 0);
        putLittleEndian(bytes, f.offset, f.width, f.value);
        Record record;
        std::memcpy(&record, bytes.data(), sizeof record);
        EXPECT_EQ(f.get(record), f.value);

        std::vector<uint8_t> expected(sizeof(Record), 0);
        putLittleEndian(expected, f.offset, f.width, f.value);
        // Record{} must leave all bytes zero, as the comparison below covers the whole record: a
        // nonzero default in another field would fail it, and so would a write that spills over.
        record = Record{};
        f.set(record, f.value);
        std::vector<uint8_t> written(sizeof(Record));
        std::memcpy(written.data(), &record, sizeof record);
        EXPECT_EQ(written, expected);
    }
}

template <class Record>
void checkTexts(const std::vector<TextField<Record>>& fields) {
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const std::string text = fullText(f.width);
        std::vector<uint8_t> bytes(sizeof(Record), 0);
        // Copies width - 1 characters; the terminator after them is already there from the
        // vector's zero fill.
        std::memcpy(bytes.data() + f.offset, text.data(), text.size());
        Record record;
        std::memcpy(&record, bytes.data(), sizeof record);
        EXPECT_EQ(f.get(record), text);

        record = Record{};
        // Eight characters too many, which set() has to drop. For areaName, at 4 with width 51,
        // the terminator stays at 54 and nothing may reach comment at 55.
        f.set(record, text + "overflow");
        std::vector<uint8_t> written(sizeof(Record));
        std::memcpy(written.data(), &record, sizeof record);
        EXPECT_EQ(written, bytes) << "cut to the field, terminator at " << f.offset + f.width - 1;
    }
}

}  // namespace

TEST(RecordLayout, HeaderFields) {
    using H = RecordFileHeader;
    checkNumbers<H>({
        NUM(H, revision, 32, 2, 0x0110),
        NUM(H, fileType, 34, 2, 0x0402),
        NUM(H, headerSize, 36, 2, 50),
        NUM(H, creationTime, 38, 4, 0x89ABCDEF),
        NUM(H, updateTime, 42, 4, 0x12345678),
        NUM(H, recordCount, 46, 2, 0xBEEF),
        NUM(H, recordSize, 48, 2, 0x0C00),
    });
    checkTexts<H>({TEXT(H, versionText, 0, 32)});
}

// First and last elements stand for a whole array: flags[0] at 249 and flags[3] at 252 leave room
// for four single bytes. The three security blocks take 10 bytes each and start at 247, 257 and
// 267. Many offsets are odd, so the struct must have no alignment padding.
TEST(RecordLayout, AreaFields) {
    using A = AreaRecord;
    checkNumbers<A>({
        NUM(A, signature[0], 0, 1, 'A'),
        NUM(A, signature[1], 1, 1, 'E'),
        NUM(A, writeLevel, 2, 2, 32767),
        NUM(A, options, 106, 2, 0xC9FF),
        NUM(A, boardCode, 108, 2, 0x1234),
        NUM(A, board, 172, 2, 200),
        NUM(A, originAka, 233, 2, 0x1F1E),
        NUM(A, groupMask, 235, 4, 0x02000001),
        NUM(A, oldSeenByAkas, 239, 2, 0xA5A5),
        NUM(A, maxMsgs, 241, 2, 65535),
        NUM(A, daysOld, 243, 2, 999),
        NUM(A, daysRcvd, 245, 2, 0x0301),
        NUM(A, readSec.level, 247, 2, 0x7D00),
        NUM(A, readSec.flags[0], 249, 1, 0x81),
        NUM(A, readSec.flags[3], 252, 1, 0x82),
        NUM(A, readSec.notFlags[0], 253, 1, 0x83),
        NUM(A, readSec.notFlags[3], 256, 1, 0x84),
        NUM(A, writeSec.level, 257, 2, 0x4321),
        NUM(A, writeSec.flags[0], 259, 1, 0x85),
        NUM(A, writeSec.notFlags[3], 266, 1, 0x86),
        NUM(A, sysopSec.level, 267, 2, 0x5678),
        NUM(A, sysopSec.flags[0], 269, 1, 0x87),
        NUM(A, sysopSec.notFlags[3], 276, 1, 0x88),
        NUM(A, templateSec, 277, 2, 32000),
        NUM(A, templateFlags[0], 279, 1, 0x11),
        NUM(A, templateFlags[3], 282, 1, 0x44),
        NUM(A, securityOrder, 283, 1, 'Y'),
        NUM(A, netReplyBoard, 284, 2, 0x0102),
        NUM(A, areaType, 286, 1, 2),
        NUM(A, bbsAttr, 287, 1, 0x7F),
        NUM(A, bbsAttr2, 288, 1, 0x01),
        NUM(A, bbsGroup, 289, 2, 0x0A0B),
        NUM(A, bbsAltGroups[0], 291, 2, 0x1111),
        NUM(A, bbsAltGroups[1], 293, 2, 0x2222),
        NUM(A, bbsAltGroups[2], 295, 2, 0x3333),
        NUM(A, msgKinds, 297, 1, 4),
        NUM(A, minAge, 311, 2, 250),
        NUM(A, bbsAttrEx, 313, 2, 0x007A),
        NUM(A, replyStatus, 315, 1, 3),
        NUM(A, templateGroups, 316, 1, 0xFF),
        NUM(A, aliases, 317, 1, 2),
        NUM(A, lastTossed, 318, 4, 0x61626364),
        NUM(A, lastScanned, 322, 4, 0x71727374),
        NUM(A, seenByAkas, 326, 4, 0x80000001),
        NUM(A, areaFlags, 330, 1, kAreaModified),
    });
    checkTexts<A>({
        TEXT(A, areaName, 4, 51),
        TEXT(A, comment, 55, 51),
        TEXT(A, jamBase, 111, 61),
        TEXT(A, originLine, 174, 59),
        TEXT(A, qwkName, 298, 13),
    });
}

// An address is four 2-byte numbers, so node fills bytes 4 to 11 and viaNode 12 to 19; for viaNode
// only the two ends are tested.
TEST(RecordLayout, NodeFields) {
    using N = NodeRecord;
    checkNumbers<N>({
        NUM(N, signature[0], 0, 1, 'N'),
        NUM(N, signature[1], 1, 1, 'O'),
        NUM(N, writeLevel, 2, 2, 0x7FFF),
        NUM(N, node.zone, 4, 2, 2),
        NUM(N, node.net, 6, 2, 280),
        NUM(N, node.node, 8, 2, 0x1234),
        NUM(N, node.point, 10, 2, 0x5678),
        NUM(N, viaNode.zone, 12, 2, 0x0A0B),
        NUM(N, viaNode.point, 18, 2, 0x0C0D),
        NUM(N, capability, 20, 1, kNodeType2Plus),
        NUM(N, options, 22, 2, 0xF0FB),
        NUM(N, archiver, 24, 1, 0xFF),
        NUM(N, groupMask, 26, 4, 0x03FFFFFF),
        NUM(N, outStatus, 30, 1, kOutStatusDirect),
        NUM(N, useAka, 95, 1, 32),
        NUM(N, lastRcvd, 96, 4, 0x11223344),
        NUM(N, lastSent, 100, 4, 0x55667788),
        NUM(N, lastNewBundle, 104, 4, 0x99AABBCC),
        NUM(N, autoPassiveDays, 161, 2, 9999),
        NUM(N, autoPassiveSizeKb, 163, 2, 0x0F0E),
        NUM(N, lastBcl, 165, 4, 0xDDEEFF00),
        NUM(N, autoBclDays, 169, 2, 999),
        NUM(N, refTime, 171, 4, 0x01020304),
    });
    checkTexts<N>({
        TEXT(N, sysopName, 32, 36),
        TEXT(N, areaMgrPwd, 68, 17),
        TEXT(N, packetPwd, 86, 9),
        TEXT(N, fileBox, 108, 53),
        TEXT(N, email, 192, 53),
    });
}

TEST(RecordLayout, ExportEntriesFollowTheFixedPart) {
    const unsigned maxExports = 100;
    std::vector<uint8_t> record(areaRecordSize(maxExports), 0);
    // 512 fixed bytes plus 100 entries of 10. A wrong size has to stop the test, because the
    // writes below reach byte 1511.
    ASSERT_EQ(record.size(), 1512u);
    // Entry 99, the last one: address then flags.
    const size_t at = 512 + 10 * 99;
    putLittleEndian(record, at, 2, 2);
    putLittleEndian(record, at + 2, 2, 280);
    putLittleEndian(record, at + 4, 2, 5);
    putLittleEndian(record, at + 6, 2, 7);
    putLittleEndian(record, at + 8, 2, kExportLocked | kExportReadOnly);
    // The span refers to the vector's own bytes, which the write through exports[0] below relies
    // on; resizing record would leave it dangling.
    std::span<ExportEntry> exports = exportEntriesIn(record, maxExports);
    ASSERT_EQ(exports.size(), maxExports);
    EXPECT_EQ(exports[99].address, (FtnAddress{2, 280, 5, 7}));
    // Unary plus yields a plain integer value, so the assertion's reference parameter does not
    // bind to the field inside the record.
    EXPECT_EQ(+exports[99].flags, kExportLocked | kExportReadOnly);

    exports[0] = {{1, 2, 3, 4}, kExportWriteOnly};
    const std::vector<uint8_t> entry0(record.begin() + 512, record.begin() + 522);
    EXPECT_EQ(entry0, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 2, 0}));
}

TEST(RecordLayout, UsedExportsEndAtTheFirstZeroZone) {
    // All zones start at zero. Entry 2 stays that way, so the count is 2 although entry 3 is
    // filled in.
    std::vector<ExportEntry> exports(64, ExportEntry{});
    exports[0].address = {2, 280, 1, 0};
    exports[1].address = {2, 280, 2, 0};
    exports[3].address = {2, 280, 4, 0};  // behind the end: not part of the list
    EXPECT_EQ(usedExports(exports).size(), 2u);
    // A zero zone in entry 0 ends the list at once, even with entry 1 still filled.
    exports[0].address.zone = 0;
    EXPECT_TRUE(usedExports(exports).empty());
}
