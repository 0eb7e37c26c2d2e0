/*
 * Checks the functions that add, read and remove control lines in message text, which start with
 * byte 1 and end with a CR. The adding functions that take a position return the one behind their
 * new line, so calls can be chained in reading order. Reading and removing accept a control line
 * only at the start of a line. Expected texts take their program and version parts from programId
 * and its relatives, so they do not depend on a fixed version.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>

#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/message/tear_line.h"
#include "common/message/tzutc_text.h"
#include "common/run/version_text.h"
#include "support/message_builder.h"

namespace {
MessageRecord netmail(FtnAddress from, FtnAddress to, std::string text) {
    return makeMessage({.origin = from, .destination = to, .text = std::move(text)});
}
}  // namespace

TEST(AddKludge, ChainedInsertionsKeepCallOrder) {
    std::string text = "Hello\r";
    size_t pos = addKludge(text, 0, "INTL", "1:2/3 2:280/1");
    // The returned position goes into the next call. Passing 0 again would put the later line in
    // front of the earlier one.
    pos = addKludge(text, pos, "TOPT", "5");
    pos = addPid(text, pos);
    EXPECT_EQ(text, "\x01INTL 1:2/3 2:280/1\r\x01TOPT 5\r\x01PID: " + programId() + "\rHello\r");
    EXPECT_EQ(text.substr(pos), "Hello\r");
}

TEST(AddKludge, OverlongValueIsCutAndKeepsItsLineEnd) {
    std::string text = "body\r";
    size_t pos = addKludge(text, 0, "X", std::string(1000, 'v'));
    // Insertion started at 0, so the returned position is also the length of the whole line. The
    // limit therefore includes the leading byte, the name and the CR, and the value gives way to
    // them.
    EXPECT_EQ(pos, kKludgeLineLimit);
    EXPECT_EQ(text[pos - 1], '\r');
    EXPECT_EQ(text.substr(pos), "body\r");
}

TEST(TakeKludge, FindsOnlyAtLineStartsAndRemovesTheLine) {
    struct Case {
        std::string text;
        // Matched as given, including a trailing blank. "\x01TID:" without one leaves the blank in
        // the value, as in " x".
        std::string name;
        // Limits the returned value but not the removal: with 3, " 12345" comes back as " 12" and
        // the whole line still goes.
        size_t maxLength;
        // No value means that no such line was found, while an empty string means it was found and
        // removed with a limit of 0.
        std::optional<std::string> value;
        std::string rest;
    } cases[] = {
        {"\x01MSGID: 2:280/1 abc\rbody\r", "\x01MSGID: ", 100, "2:280/1 abc", "body\r"},
        {"a\r\x01TID: x\r\nb\r", "\x01TID:", 100, " x", "a\rb\r"},
        {"a\n\x01TID: x\rb\r", "\x01TID:", 100, " x", "a\nb\r"},
        {"text \x01TID: x\r", "\x01TID:", 100, std::nullopt, "text \x01TID: x\r"},  // not at a line start
        {"\x01"
         "FMPT 12345\r",
         "\x01"
         "FMPT",
         3, " 12", ""},
        {"\x01"
         "FMPT 7\r",
         "\x01"
         "FMPT",
         0, "", ""},
        {"a\r\x01"
         "FMPT 7",
         "\x01"
         "FMPT",
         100, " 7", "a\r"},  // last line without CR
        {std::string("\x01X v\0w\rz\r", 9), "\x01X", 100, " v", "z\r"},
    };
    // In the last row a NUL ends the value after " v", yet the line is removed up to its CR, so
    // "w" does not stay behind in the text.
    for (auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(takeKludge(text, c.name, c.maxLength), c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(KludgeAddress, ReadsFourOrThreeNumbers) {
    // A default address is expected when no zone, net and node can be read. A missing or
    // unreadable point does not spoil the rest: "2:280/1.x" gives point 0. The number 70000 does
    // not fit 16 bits, so it makes the address unusable.
    struct Case {
        std::string text;
        FtnAddress expected;
    } cases[] = {
        {"\x01MSGID: 2:280/1.5 1234\r", {2, 280, 1, 5}},
        {"x\r\x01MSGID: 2:280/1 1234\r", {2, 280, 1, 0}},
        {"\x01MSGID: 2:280/1.x\r", {2, 280, 1, 0}},
        {"\x01MSGID: 280/1 1234\r", {}},
        {"\x01MSGID: 2:280\r/1\r", {}},  // never read across the line end
        {"\x01MSGID: 2:70000/1\r", {}},
        {"\x01MSGID: fidonet#2:280/1\r", {}},
        {"no kludge\r", {}},
        {"\x01MSGID: 2:280/1", {2, 280, 1, 0}},
    };
    for (auto& c : cases) EXPECT_EQ(kludgeAddress(c.text, "\x01MSGID: "), c.expected) << c.text;
}

TEST(AddressKludges, IntlMsgIdAndPointLines) {
    MessageRecord m = netmail({2, 280, 1, 5}, {1, 2, 3, 7}, "body\r");
    // INTL names the destination before the origin and carries no points, so those follow in TOPT
    // and FMPT. The MSGID holds the full origin and the number as eight hex digits with leading
    // zeroes.
    size_t pos = addIntl(m, 0);
    pos = addPointKludges(m, pos);
    pos = addMsgId(m, pos, 0x00ab12cd);
    EXPECT_EQ(m.text,
              "\x01INTL 1:2/3 2:280/1\r\x01TOPT 7\r\x01"
              "FMPT 5\r\x01MSGID: 2:280/1.5 00ab12cd\rbody\r");

    EXPECT_EQ(addIntlIfMissing(m, 3), 3u);  // present: nothing added
    MessageRecord plain = netmail({2, 280, 1, 0}, {2, 280, 2, 0}, "b\r");
    // Both points are 0, so no line is added and the position comes back unchanged.
    EXPECT_EQ(addPointKludges(plain, 0), 0u);
    // 22 is the length of the new line: the leading byte, 20 characters of text and the CR.
    EXPECT_EQ(addIntlIfMissing(plain, 0), 22u);
    EXPECT_EQ(plain.text, "\x01INTL 2:280/2 2:280/1\rb\r");
}

TEST(ViaLine, FormatsUtcTimeWithMilliseconds) {
    // The first number is noon UTC, and 3723 seconds are 1 hour, 2 minutes and 3 seconds. The odd
    // 999 nanoseconds are cut off, which leaves 045 milliseconds.
    timespec t{1676548800 + 3723, 45 * 1000000 + 999};  // 2023-02-16 13:02:03.045 UTC
    EXPECT_EQ(viaLine("2:280/1", t, "Toss"),
              "\x01Via 2:280/1 @20230216.130203.045.UTC " + programIdentifier() + "(Toss) " + versionShort() + "\r");
}

TEST(AddVia, AtEndAddsMissingLineEndAndAfterFirstLineOtherwise) {
    std::array<AkaEntry, 2> akas{AkaEntry{{2, 280, 1, 0}, 0}, AkaEntry{{21, 1, 2, 0}, 0}};
    // At the end, an unfinished last line first gets a CR, since the Via line would otherwise not
    // stand at a line start. A final CR LF counts as finished, and empty text gets no extra CR.
    struct Case {
        std::string text;
        ViaPlace place;
        int aka;
        std::string before;  // text before the Via line
        std::string after;   // text after it
        std::string address;
    } cases[] = {
        {"a\rb", ViaPlace::atEnd, 0, "a\rb\r", "", "2:280/1"},
        {"a\rb\r", ViaPlace::atEnd, 1, "a\rb\r", "", "21:1/2"},
        {"a\rb\r\n", ViaPlace::atEnd, 0, "a\rb\r\n", "", "2:280/1"},
        {"", ViaPlace::atEnd, 0, "", "", "2:280/1"},
        {"AREA:X\rbody\r", ViaPlace::afterFirstLine, 40, "AREA:X\r", "body\r",
         "2:280/1"},  // index beyond the list: main
    };
    for (auto& c : cases) {
        std::string text = c.text;
        addVia(text, akas, c.aka, c.place, "Toss");
        // The cut below relies on both parts being in place, so the test stops here if one is
        // missing.
        ASSERT_TRUE(text.starts_with(c.before)) << c.text;
        ASSERT_TRUE(text.ends_with(c.after)) << c.text;
        std::string via = text.substr(c.before.size(), text.size() - c.before.size() - c.after.size());
        // The time in the middle comes from the clock, so only the text on both sides of it is
        // compared.
        EXPECT_TRUE(via.starts_with("\x01Via " + c.address + " @")) << via;
        EXPECT_TRUE(via.ends_with(".UTC " + programIdentifier() + "(Toss) " + versionShort() + "\r")) << via;
    }
}

TEST(TzutcText, SignAndDigitsFromTheOffset) {
    // Only offsets west of UTC carry a sign; there is no plus. Hours and minutes come from the
    // size of the offset: -12600 seconds are 3 hours and 30 minutes, written "-0330".
    struct Case {
        long secondsEast;
        const char* expected;
    } cases[] = {
        {3600, "0100"},
        {-5 * 3600, "-0500"},
        {0, "0000"},
        {5 * 3600 + 1800, "0530"},
        {-(3 * 3600 + 1800), "-0330"},
        {14 * 3600, "1400"},
        {-12 * 3600, "-1200"},
    };
    for (auto& c : cases) EXPECT_EQ(tzutcTextForOffset(c.secondsEast), c.expected) << c.secondsEast;

    time_t now = time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    // tm_gmtoff holds the seconds east of UTC for this moment, daylight saving included.
    EXPECT_EQ(tzutcText(), tzutcTextForOffset(local.tm_gmtoff));
    std::string text = "b\r";
    size_t pos = addTzutc(text, 0);
    EXPECT_EQ(text, "\x01TZUTC: " + tzutcTextForOffset(local.tm_gmtoff) + "\rb\r");
    EXPECT_EQ(text.substr(pos), "b\r");
}

TEST(TearLine, ByTearType) {
    // The custom text shows up only for kTearCustomTid. An unknown type such as 200 gives the same
    // result as kTearDefaultTid.
    struct Case {
        unsigned type;
        std::string text;
        bool tid;
    } cases[] = {
        {kTearDefault, tearLineText(), false},
        {kTearCustomTid, "--- My BBS\r", true},
        {kTearEmptyTid, "--- \r", true},
        {kTearEmptyTid2, "--- \r", true},
        {kTearAbsentTid, "", true},
        {kTearAbsentTid2, "", true},
        {kTearDefaultTid, tearLineText(), true},
        {200, tearLineText(), true},
    };
    for (auto& c : cases) {
        TearLine line = tearLine(c.type, "My BBS");
        EXPECT_EQ(line.text, c.text) << c.type;
        EXPECT_EQ(line.withTid, c.tid) << c.type;
    }
}

TEST(AddTid, ReplacesAnOldTidAtTheFront) {
    // The old TID stands on the second line. It is removed there, and the new one goes in front of
    // the AREA line.
    std::string text = "AREA:X\r\x01TID: Other 1.0\rbody\r";
    addTid(text);
    EXPECT_EQ(text, "\x01TID: " + programId() + "\rAREA:X\rbody\r");
    std::string fresh = "body\r";
    addTid(fresh);
    EXPECT_EQ(fresh, "\x01TID: " + programId() + "\rbody\r");
}
