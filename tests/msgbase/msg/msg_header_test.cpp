/*
 * Checks the stored message header from both sides: the bytes msgHeaderFromRecord lays out, and
 * the date parseMsgDate reads back from text. The layout test fixes each offset by hand, and the
 * last test sends a record through createMsgFile and readMsgFile, comparing the file with
 * independently built bytes on the way. The date is held twice, as text and as packed DOS words,
 * and the two do not have the same precision. The parser always leaves a complete date in the
 * record, even for text it rejects.
 */
#include "netmail_test_base.h"

#include <cstring>
#include <ostream>
#include <string_view>

#include "msgbase/msg/msg_date.h"
#include "msgbase/msg/msg_file.h"
#include "support/message_builder.h"

namespace {

TEST(MsgHeader, FieldsLieAtTheirStoredOffsets) {
    // The net, node and attribute values have two different bytes each and differ from one
    // another, so swapped bytes and swapped fields both show up.
    const MessageRecord m = makeMessage({.from = "From",
                                         .to = "To",
                                         .subject = "Subj",
                                         .date = {2023, 12, 31, 23, 59, 58},
                                         .attribute = 0x1234,
                                         .origin = {2, 0x0102, 0x0304, 7},
                                         .destination = {2, 0x0506, 0x0708, 9}});
    MsgHeader header = msgHeaderFromRecord(m);
    // The structure is viewed as raw bytes, so padding between its members would change the size
    // and shift the offsets below.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);

    ASSERT_EQ(bytes.size(), 190u);
    EXPECT_EQ(std::string(bytes.data(), 5), std::string("From\0", 5));
    EXPECT_EQ(std::string(bytes.data() + 36, 3), std::string("To\0", 3));
    EXPECT_EQ(std::string(bytes.data() + 72, 5), std::string("Subj\0", 5));
    // The text takes 19 characters, and with its NUL it fills the 20-byte field exactly.
    EXPECT_EQ(std::string(bytes.data() + 144, 20), std::string("31 Dec 23  23:59:58\0", 20));
    EXPECT_EQ(wordAt(bytes, 164), 0u);       // times read
    EXPECT_EQ(wordAt(bytes, 166), 0x0708u);  // dest node
    EXPECT_EQ(wordAt(bytes, 168), 0x0304u);  // orig node
    EXPECT_EQ(wordAt(bytes, 170), 0u);       // cost
    EXPECT_EQ(wordAt(bytes, 172), 0x0102u);  // orig net
    EXPECT_EQ(wordAt(bytes, 174), 0x0506u);  // dest net
    // A DOS date packs the day, the month times 32 and the years since 1980 times 512: 31 + 384 +
    // 43 * 512 = 22431.
    EXPECT_EQ(wordAt(bytes, 176), 31u + 12u * 32 + (2023u - 1980) * 512);
    // A DOS time stores half the seconds: 29 + 59 * 32 + 23 * 2048 = 49021. An odd second would
    // lose one here.
    EXPECT_EQ(wordAt(bytes, 178), 58u / 2 + 59u * 32 + 23u * 2048);
    // The words are unsigned, so the sum is zero only if each one is. The zone and the points, all
    // non-zero in this record, are therefore not stored in them.
    EXPECT_EQ(wordAt(bytes, 180) + wordAt(bytes, 182) + wordAt(bytes, 184), 0u);
    EXPECT_EQ(wordAt(bytes, 186), 0x1234u);
    EXPECT_EQ(wordAt(bytes, 188), 0u);
}

TEST(MsgHeader, DateTextStaysWithinItsField) {
    MessageRecord m(45);
    m.day = 5;
    m.month = 0;  // no month: the first name is used rather than reading outside the table
    m.year = 2005;
    // Printed in full, three values of 65535 would make the text 28 characters long, while the
    // field holds 19 and a NUL.
    m.hour = 65535;
    m.minute = 65535;
    m.second = 65535;
    std::string text = msgDateText(m);
    EXPECT_EQ(text.substr(0, 9), "05 Jan 05");
    EXPECT_LE(text.size(), 19u);
}

// The expected result of one parse. The date members are compared even when ok is false, because a
// rejected text must still leave 1 January 1980, 00:00:00 in the record.
struct DateCase {
    const char* text;
    bool ok;
    int year, month, day, hour, minute, second;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DateCase. It makes a failing case show its text instead of the raw bytes of the structure.
void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class MsgDateRead : public ::testing::TestWithParam<DateCase> {};

TEST_P(MsgDateRead, GivesTheStoredDate) {
    const DateCase& c = GetParam();
    MessageRecord m(45);
    EXPECT_EQ(parseMsgDate(c.text, m), c.ok) << c.text;
    EXPECT_EQ(m.year, c.year) << c.text;
    EXPECT_EQ(m.month, c.month) << c.text;
    EXPECT_EQ(m.day, c.day) << c.text;
    EXPECT_EQ(m.hour, c.hour) << c.text;
    EXPECT_EQ(m.minute, c.minute) << c.text;
    EXPECT_EQ(m.second, c.second) << c.text;
}

// A leading weekday is skipped and missing seconds count as 0. Two-digit years turn at 80, so 79
// is 2079 and 80 is 1980. An unknown month name becomes January. Numbers out of range do not
// reject the text: day 40 becomes 1 and 24:60:61 becomes 0:0:0. With the year in front the time
// survives, but the date comes out as 1 December 1980.
INSTANTIATE_TEST_SUITE_P(Forms, MsgDateRead,
                         ::testing::Values(DateCase{"Mon 12 Jan 93 12:34", true, 1993, 1, 12, 12, 34, 0},
                                           DateCase{"12 Jan 23  10:00:00", true, 2023, 1, 12, 10, 0, 0},
                                           DateCase{"12 Xyz 23 10:00:00", true, 2023, 1, 12, 10, 0, 0},
                                           DateCase{"01 dec 79 01:02:03", true, 2079, 12, 1, 1, 2, 3},
                                           DateCase{"01 Dec 80 01:02:03", true, 1980, 12, 1, 1, 2, 3},
                                           DateCase{"31-12-2023 23:59:59", true, 2023, 12, 31, 23, 59, 59},
                                           DateCase{"2023-12-31 23:59:59", true, 1980, 12, 1, 23, 59, 59},
                                           DateCase{"40 Feb 99 24:60:61", true, 1999, 2, 1, 0, 0, 0},
                                           DateCase{"garbage", false, 1980, 1, 1, 0, 0, 0},
                                           DateCase{"", false, 1980, 1, 1, 0, 0, 0},
                                           DateCase{"12 Jan", false, 1980, 1, 1, 0, 0, 0}));

TEST(MsgHeader, WrittenRecordReadsBackTheSame) {
    TempDir dir;
    const MessageRecord m = makeMessage({.from = "Ann",
                                         .to = "Bob",
                                         .subject = "Re: test",
                                         .date = {2024, 2, 29, 7, 8, 9},
                                         .attribute = kAttrPrivate | kAttrLocal,
                                         .origin = {2, 5020, 1, 0},
                                         .destination = {2, 5020, 999, 0},
                                         .text = "\x01MSGID: 2:5020/1 1234abcd\rBody\r"});
    const std::string path = dir.file("1.msg");
    ASSERT_EQ(createMsgFile(path, msgHeaderFromRecord(m), m.text, false), MsgWriteStatus::ok);

    // 0x0101 is private plus local. The four numbers at the end are origin net and node, then
    // destination net and node.
    const std::string expected =
        rawMsg("Ann", "Bob", "Re: test", "29 Feb 24  07:08:09", 0x0101, m.text, 5020, 1, 5020, 999);
    std::string written = dir.read("1.msg");
    // Only the DOS date and time words are not part of the raw builder.
    written[176] = written[177] = written[178] = written[179] = '\0';
    // The comparison covers the whole file, so the text must be followed by exactly what rawMsg
    // puts there and nothing more.
    EXPECT_EQ(written, expected);

    MessageRecord back(45);
    MsgReadResult result = readMsgFile(path, back);
    ASSERT_EQ(result.status, MsgReadStatus::ok);
    EXPECT_TRUE(result.dateOk);
    EXPECT_EQ(back.fromName.view(), "Ann");
    EXPECT_EQ(back.toName.view(), "Bob");
    EXPECT_EQ(back.subject.view(), "Re: test");
    EXPECT_EQ(back.dateText.view(), "29 Feb 24  07:08:09");
    EXPECT_EQ(back.text, m.text);
    EXPECT_EQ(back.attribute, m.attribute);
    EXPECT_EQ(back.origin.net, 5020);
    EXPECT_EQ(back.origin.node, 1);
    EXPECT_EQ(back.destination.node, 999);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.day, 29);
    // The odd second survives because it comes from the date text. The DOS word would have given 9
    // / 2 * 2 = 8.
    EXPECT_EQ(back.second, 9);
}

}  // namespace
