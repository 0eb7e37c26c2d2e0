// Every field group of the record, written at its stored offset with plain byte arithmetic
// and read back through the struct, and the other way round.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_record.h"

namespace {

using Buffer = std::vector<std::byte>;

// Least significant byte first, by shifts alone, so the result does not depend on the host's byte
// order or on the struct under test. 0x1234 with width 2 stores 0x34 and then 0x12. The buffer is
// not grown: offset + width must lie within it.
void putLe(Buffer& buf, std::size_t offset, std::size_t width, uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) buf[offset + i] = std::byte(static_cast<uint8_t>(value >> (8 * i)));
}

// Inverse of putLe.
uint64_t getLe(const Buffer& buf, std::size_t offset, std::size_t width) {
    uint64_t value = 0;
    // Widened to 64 bits before the shift, because a promoted int could not be shifted by 32 or
    // more, as the bytes of an eight-byte field need.
    for (std::size_t i = 0; i < width; ++i) value |= uint64_t(std::to_integer<uint8_t>(buf[offset + i])) << (8 * i);
    return value;
}

// Copies the record's bytes into a buffer of its own, so that it can be compared with == and still
// be used after the record changes.
Buffer bytesOf(const ConfigRecord& cfg) {
    auto span = configBytes(cfg);
    return {span.begin(), span.end()};
}

// Only the bytes in [offset, offset + width) may be non-zero.
void expectOnlyRange(const Buffer& buf, std::size_t offset, std::size_t width, const char* name) {
    // Walks the whole record, not just the neighbourhood, so a write that lands in a far-off table
    // is found too.
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i >= offset && i < offset + width) continue;
        if (buf[i] != std::byte{0}) {
            ADD_FAILURE() << name << " touched byte " << i;
            // One stray byte is enough. Going on would print a line for each further byte of the
            // same misplaced field.
            return;
        }
    }
}

// One integer field seen from two sides: its place as plain numbers, and access through the
// struct. The numbers are literals and not taken from the struct, so a member that moves or
// changes size no longer agrees with its row. Values travel as uint64_t so that one loop can
// handle fields of different widths.
struct NumberRow {
    const char* name;
    std::size_t offset;
    std::size_t width;
    std::function<uint64_t(const ConfigRecord&)> get;
    std::function<void(ConfigRecord&, uint64_t)> set;
};

// The expression serves as label, getter and setter, so a row cannot name one field and test
// another. The getter first casts to the unsigned type of the field's own width: a 16-bit -1
// becomes 0xFFFF and not sixteen F digits, and so compares equal to the raw bytes. remove_cvref_t
// is needed because decltype of an array element such as netBoardOptions[0] is a reference. Only
// integer or enum fields work here, as make_unsigned_t accepts nothing else.
#define NUMBER(off, w, expr)                                                                                                                         \
    NumberRow {                                                                                                                                      \
#expr, off, w, [](const ConfigRecord& c) -> uint64_t { return static_cast<std::make_unsigned_t<std::remove_cvref_t<decltype(c.expr)>>>(c.expr); }, \
            [](ConfigRecord& c, uint64_t v) { c.expr = static_cast<std::remove_cvref_t<decltype(c.expr)>>(v); } \
    }

// For tables the offset is written as start + entry size * index, so a row for entry 31 also
// proves the entry size. Example: uplinks[31].uplinkOptions is 7168 + 64 * 31 + 53 = 9205. Rows at
// the end of a table also pin its neighbour: netBoardAltGroups[31][2] starts at 15520 + 186 + 4 =
// 15710, and its two bytes end at 15712, where netBoardMinAge begins.
const std::vector<NumberRow>& numberRows() {
    // Built on the first call and then shared by the tests that walk it.
    static const std::vector<NumberRow> rows = {
        // version and counters
        NUMBER(0, 1, versionMajor),
        NUMBER(1, 1, versionMinor),
        NUMBER(2, 4, creationStamp),
        NUMBER(36, 4, lastMsgIdSerial),
        NUMBER(40, 2, internetOptions),
        NUMBER(42, 2, maxExports),
        NUMBER(44, 2, mgrOptions),
        // option words and numbers
        NUMBER(238, 2, genOptions),
        NUMBER(240, 2, mbOptions),
        NUMBER(242, 2, mailOptions),
        NUMBER(244, 2, maxPktSizeKb),
        NUMBER(246, 2, dupRecsK),
        NUMBER(248, 2, mailer),
        NUMBER(250, 2, bbsProgram),
        NUMBER(252, 2, maxBundleSizeKb),
        NUMBER(256, 2, autoRenumber),
        NUMBER(262, 2, maxNetMsgs),
        NUMBER(264, 2, logMask),
        NUMBER(266, 2, logStyle),
        NUMBER(268, 2, activeTimeOut),
        NUMBER(270, 2, maxMsgSizeKb),
        NUMBER(272, 2, defRescanSize),
        NUMBER(274, 2, oldMsgDays),
        NUMBER(276, 2, pingOptions),
        // general
        NUMBER(336, 2, colorSet),
        NUMBER(374, 2, defCompression),
        NUMBER(400, 1, tearType),
        NUMBER(474, 2, recoveryBoard),
        NUMBER(476, 2, badBoard),
        NUMBER(478, 2, dupBoard),
        // uplink table: first and last entry
        NUMBER(7168, 2, uplinks[0].uplink.zone),
        NUMBER(7170, 2, uplinks[0].uplink.net),
        NUMBER(7172, 2, uplinks[0].uplink.node),
        NUMBER(7174, 2, uplinks[0].uplink.point),
        NUMBER(7168 + 47, 1, uplinks[0].areasFileType),
        NUMBER(7168 + 48, 4, uplinks[0].authGroups),
        NUMBER(7168 + 52, 1, uplinks[0].originAka),
        NUMBER(7168 + 53, 2, uplinks[0].uplinkOptions),
        NUMBER(7168 + 55, 1, uplinks[0].bclReportType),
        NUMBER(7168 + 64 * 31 + 6, 2, uplinks[31].uplink.point),
        NUMBER(7168 + 64 * 31 + 53, 2, uplinks[31].uplinkOptions),
        // netmail board table: entries 0 and 31
        NUMBER(15040, 2, netBoardOptions[0]),
        NUMBER(15040 + 62, 2, netBoardOptions[31]),
        NUMBER(15104 + 31, 1, netBoardMsgKinds[31]),
        NUMBER(15136 + 62, 2, netBoardDaysOld[31]),
        NUMBER(15200 + 62, 2, netBoardMsgs[31]),
        NUMBER(15264 + 31, 1, netBoardTplGroups[31]),
        NUMBER(15296 + 31, 1, netBoardAttr[31]),
        NUMBER(15328 + 31, 1, netBoardAttr2[31]),
        NUMBER(15360 + 62, 2, netBoardAttrEx[31]),
        NUMBER(15424 + 31, 1, netBoardAliases[31]),
        NUMBER(15456 + 62, 2, netBoardGroup[31]),
        NUMBER(15520, 2, netBoardAltGroups[0][0]),
        NUMBER(15520 + 6 * 31 + 4, 2, netBoardAltGroups[31][2]),
        NUMBER(15712 + 62, 2, netBoardMinAge[31]),
        NUMBER(15776 + 62, 2, netBoardDaysRcvd[31]),
        NUMBER(15840 + 31, 1, netBoardReplyStatus[31]),
        NUMBER(15872 + 62, 2, netBoardReadSec.level[31]),
        NUMBER(15936, 1, netBoardReadSec.entry[0].flags[0]),
        NUMBER(15940 + 8 * 31 + 3, 1, netBoardReadSec.entry[31].notFlags[3]),
        NUMBER(16192 + 2 * 5, 2, netBoardWriteSec.level[5]),
        NUMBER(16256 + 8 * 5 + 2, 1, netBoardWriteSec.entry[5].flags[2]),
        NUMBER(16512, 2, netBoardSysopSec.level[0]),
        NUMBER(16580 + 8 * 31, 1, netBoardSysopSec.entry[31].notFlags[0]),
        NUMBER(16832 + 62, 2, netBoardTemplateSec.level[31]),
        NUMBER(16896 + 8 * 31 + 3, 1, netBoardTemplateSec.entry[31].flags[3]),
        NUMBER(17664, 2, netmailBoard[0]),
        NUMBER(17664 + 62, 2, netmailBoard[31]),
        // own addresses: entries 0 and 31
        NUMBER(17792, 2, akaList[0].address.zone),
        NUMBER(17794, 2, akaList[0].address.net),
        NUMBER(17796, 2, akaList[0].address.node),
        NUMBER(17798, 2, akaList[0].address.point),
        NUMBER(17800, 2, akaList[0].fakenet),
        NUMBER(17792 + 310, 2, akaList[31].address.zone),
        NUMBER(17792 + 318, 2, akaList[31].fakenet),
    };
    return rows;
}

// The text counterpart of NumberRow. Width is the size of the whole field including the byte for
// the terminator, so the longest text is width - 1 characters. The getter returns a string_view,
// which owns nothing: the record it was read from must still exist when the text is compared.
struct TextRow {
    const char* name;
    std::size_t offset;
    std::size_t width;
    std::function<std::string_view(const ConfigRecord&)> get;
    std::function<bool(ConfigRecord&, std::string_view)> set;
};

// The field is handed over without a length, so the limit that the tests observe comes from the
// field itself, and w is an independent statement of what it must be.
#define TEXT(off, w, expr)                                                                                         \
    TextRow {                                                                                                      \
#expr, off, w,                                                                                             \
            [](const ConfigRecord& c) { return fieldText(c.expr); }, [](ConfigRecord & c,                          \
                                                                        std::string_view                           \
                                                                            v) { return setFieldText(c.expr, v); } \
    }

// As with the numbers, a row for a later entry proves the entry size. netBoardComment[31] lies at
// 12992 + 51 * 31 = 14573 and ends at 14624, exactly where netBoardQwkName starts. No row may
// reach the last byte of the record, because the reading test also fills the byte behind the
// field.
const std::vector<TextRow>& textRows() {
    static const std::vector<TextRow> rows = {
        TEXT(338, 36, sysopName),
        TEXT(401, 25, customTear),
        TEXT(426, 48, tossSummaryFile),
        TEXT(480, 16, topic1),
        TEXT(496, 16, topic2),
        // directories and file names
        TEXT(512, 48, messageBasePath),
        TEXT(560, 48, netmailPath),
        TEXT(608, 48, sentNetmailPath),
        TEXT(656, 48, rcvdNetmailPath),
        TEXT(704, 48, inboundPath),
        TEXT(752, 48, outboundPath),
        TEXT(800, 48, localPktPath),
        TEXT(848, 48, logFileName),
        TEXT(944, 48, semaphorePath),
        TEXT(992, 48, persMailPath),
        TEXT(1040, 48, areaMgrLogName),
        TEXT(1088, 48, aeBbsAreaPath),
        TEXT(1136, 48, aeFolderPath),
        TEXT(1184, 48, aeAreasBbsPath),
        TEXT(1232, 48, aeAreasGldPath),
        TEXT(1280, 48, aeNntpGroupsFile),
        TEXT(1328, 48, aeGoldedPlusAreasFile),
        TEXT(2048, 48, aeOldCfgPath),
        // groups, users, further files
        TEXT(2560, 27, groupNames[0]),
        TEXT(2560 + 27 * 25, 27, groupNames[25]),
        TEXT(4096, 36, users[0].name),
        TEXT(4096 + 64 * 7, 36, users[7].name),
        TEXT(5728, 48, ftscprodFile),
        TEXT(5776, 48, inboundBackupPath),
        TEXT(5824, 48, outboundBackupPath),
        TEXT(5872, 57, emailAddress),
        TEXT(6032, 57, smtpServer),
        TEXT(6112, 48, tossedAreasList),
        TEXT(6160, 48, sentEchoPath),
        // uplink texts
        TEXT(7168 + 8, 9, uplinks[0].areaFixProg),
        TEXT(7168 + 17, 17, uplinks[0].areaFixPwd),
        TEXT(7168 + 34, 13, uplinks[0].areasFileName),
        TEXT(7168 + 64 * 31 + 34, 13, uplinks[31].areasFileName),
        // archiver command lines
        TEXT(11264, 48, unarcCmd[0]),
        TEXT(11264 + 48 * 10, 48, unarcCmd[10]),
        TEXT(12032, 48, preUnarcCmd),
        TEXT(12080, 48, postUnarcCmd),
        TEXT(12128, 48, arcCmd[0]),
        TEXT(12128 + 48 * 10, 48, arcCmd[10]),
        TEXT(12896, 48, preArcCmd),
        TEXT(12944, 48, postArcCmd),
        // netmail board texts
        TEXT(12992, 51, netBoardComment[0]),
        TEXT(12992 + 51 * 31, 51, netBoardComment[31]),
        TEXT(14624, 13, netBoardQwkName[0]),
        TEXT(14624 + 13 * 31, 13, netBoardQwkName[31]),
    };
    return rows;
}

// A value that fills the width and differs per field, so swapped or shifted fields show.
uint64_t patternFor(std::size_t offset, std::size_t width) {
    // offset + 1 keeps the product from being zero at offset 0, and the odd factor spreads
    // neighbouring offsets over the low bits, which are the ones a narrow field keeps.
    const uint64_t raw = 0x8000000000000000ull | (0x9E3779B97F4A7C15ull * (offset + 1));
    // The top bit of the field is forced on, so its highest byte is never zero and signed fields
    // turn negative. Offset 0 with width 1 keeps 0x15 and becomes 0x95. Width 8 takes its own
    // branch because shifting a 64-bit value by 64 is undefined.
    return width == 8 ? raw : (raw & ((1ull << (8 * width)) - 1)) | (1ull << (8 * width - 1));
}

// The longest text that still leaves room for the terminator. The alphabet starts at a letter
// taken from the offset: 338 % 26 is 0, so sysopName begins with A, while 401 % 26 is 11, so
// customTear begins with L. A read that is off by one byte therefore changes the whole text.
std::string fullText(std::size_t offset, std::size_t width) {
    std::string text(width - 1, 'a');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('A' + (offset + i) % 26);
    return text;
}

}  // namespace

// Direction bytes to struct. The buffer is new and zeroed for each row, so a field that looks in
// the wrong place finds zeros and cannot pick up the value of an earlier row.
TEST(ConfigRecordLayout, NumbersReadFromTheirOffsets) {
    for (const NumberRow& row : numberRows()) {
        Buffer buf(kConfigRecordSize);
        const uint64_t value = patternFor(row.offset, row.width);
        putLe(buf, row.offset, row.width, value);
        auto cfg = configFromBytes(buf);
        // Has to stop the test, since the result is dereferenced next.
        ASSERT_TRUE(cfg);
        EXPECT_EQ(row.get(*cfg), value) << row.name;
    }
}

// Direction struct to bytes, with the same pattern. The reading test cannot notice a setter that
// spills over its field; this one compares the rest of the record with zero as well.
TEST(ConfigRecordLayout, NumbersWriteOnlyTheirOwnBytes) {
    for (const NumberRow& row : numberRows()) {
        // The braces matter: they zero the record, and expectOnlyRange takes a non-zero byte
        // outside the field as an error.
        ConfigRecord cfg{};
        const uint64_t value = patternFor(row.offset, row.width);
        row.set(cfg, value);
        const Buffer buf = bytesOf(cfg);
        EXPECT_EQ(getLe(buf, row.offset, row.width), value) << row.name;
        expectOnlyRange(buf, row.offset, row.width, row.name);
    }
}

// The table rows compare autoRenumber as unsigned and would pass for either signedness. Here
// 0xFFFF has to come out as -1 and not as 65535.
TEST(ConfigRecordLayout, SignedRenumberLimitKeepsItsSign) {
    Buffer buf(kConfigRecordSize);
    putLe(buf, 256, 2, 0xFFFF);
    EXPECT_EQ(configFromBytes(buf)->autoRenumber, -1);
}

TEST(ConfigRecordLayout, TextsReadFromTheirOffsetsUpToTheFieldWidth) {
    for (const TextRow& row : textRows()) {
        Buffer buf(kConfigRecordSize);
        // Fills width - 1 bytes. The last byte of the field stays zero from the new buffer and
        // ends the text.
        const std::string text = fullText(row.offset, row.width);
        for (std::size_t i = 0; i < text.size(); ++i) buf[row.offset + i] = std::byte(text[i]);
        EXPECT_EQ(row.get(*configFromBytes(buf)), text) << row.name;

        // A field without its terminator stops at the field's end, not in the next field.
        std::fill_n(buf.begin() + row.offset, row.width + 1, std::byte{'x'});
        // One more x than the field holds was written, so a reader that ran on would return at
        // least width + 1 characters. For groupNames[0] there are 28 in the buffer and 27 must
        // come back.
        EXPECT_EQ(row.get(*configFromBytes(buf)), std::string(row.width, 'x')) << row.name;
    }
}

TEST(ConfigRecordLayout, TextsStoreZeroFilledAndRefuseWhatDoesNotFit) {
    for (const TextRow& row : textRows()) {
        ConfigRecord cfg{};
        const std::string longest = fullText(row.offset, row.width);
        ASSERT_TRUE(row.set(cfg, longest)) << row.name;
        // One character more makes the text as long as the field, which leaves no byte for the
        // terminator. The setter must refuse it and not cut it.
        EXPECT_FALSE(row.set(cfg, longest + "Z")) << row.name;
        EXPECT_EQ(row.get(cfg), longest) << "a refused value changed " << row.name;

        // A short text over the longest one: the old letters behind it must be cleared. In
        // smtpServer, 57 bytes wide, 56 letters shrink to two and the other 54 must become zero,
        // which the range check below demands.
        ASSERT_TRUE(row.set(cfg, "ab")) << row.name;
        const Buffer buf = bytesOf(cfg);
        EXPECT_EQ(buf[row.offset], std::byte{'a'});
        EXPECT_EQ(buf[row.offset + 1], std::byte{'b'});
        expectOnlyRange(buf, row.offset, 2, row.name);
    }
}

TEST(ConfigRecordLayout, TextSetterHonoursEditorLimitAndRefusesNul) {
    ConfigRecord cfg{};
    // The third argument is a limit in characters that is tighter than the field. The field has 48
    // bytes, so 46 characters would fit, yet with a limit of 45 they are refused and the earlier
    // text stays.
    EXPECT_TRUE(setFieldText(cfg.tossedAreasList, std::string(45, 'f'), 45));
    EXPECT_FALSE(setFieldText(cfg.tossedAreasList, std::string(46, 'g'), 45));
    EXPECT_EQ(fieldText(cfg.tossedAreasList), std::string(45, 'f'));
    // The explicit length keeps the zero byte inside the view. Without it the view would end at
    // "ab", which is a valid text.
    EXPECT_FALSE(setFieldText(cfg.sysopName, std::string_view("ab\0cd", 5)));
    EXPECT_EQ(fieldText(cfg.sysopName), "");
}

TEST(ConfigRecordLayout, BytesRoundTripUnchanged) {
    Buffer buf(kConfigRecordSize);
    // Steps of 7 run through all 256 byte values before they repeat, starting 3, 10, 17. The bytes
    // between the fields named in the tables are covered too, so loading must neither clear nor
    // adjust what it does not know.
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = std::byte(static_cast<uint8_t>(i * 7 + 3));
    auto cfg = configFromBytes(buf);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(bytesOf(*cfg), buf);
}

TEST(ConfigRecordLayout, OnlyTheExactSizeLoads) {
    // Nothing at all, one byte short and one byte long: a longer buffer is refused as well and not
    // read up to the record size.
    for (std::size_t size : {std::size_t{0}, kConfigRecordSize - 1, kConfigRecordSize + 1}) {
        Buffer buf(size);
        EXPECT_FALSE(configFromBytes(buf)) << size;
    }
}
