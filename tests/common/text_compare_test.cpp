/*
 * Checks the text helpers for comparing, searching, inserting and changing case. Case folding
 * touches only ASCII letters, so other bytes compare by their value in any locale. Searches give a
 * position or npos, and line searches count a place as a line start only at the beginning of the
 * text or behind a CR or LF.
 */
#include <gtest/gtest.h>

#include "common/text/ascii_case.h"
#include "common/text/text_compare.h"

constexpr auto npos = std::string_view::npos;

TEST(CompareNoCase, FoldsAsciiOnlyAndOrdersLikeC) {
    EXPECT_EQ(compareNoCase("Fido.Test", "FIDO.test"), 0);
    EXPECT_EQ(compareNoCase("", ""), 0);
    EXPECT_LT(compareNoCase("abc", "ABD"), 0);
    EXPECT_LT(compareNoCase("ab", "abc"), 0);  // shorter first
    EXPECT_GT(compareNoCase("abc", "AB"), 0);
    // The result is the difference of the first folded characters that differ, here 65 - 66 = -1.
    EXPECT_EQ(compareNoCase("a", "B"), 'A' - 'B');
    // Bytes above 0x7F stay themselves and order above ASCII (unsigned), whatever the locale.
    EXPECT_NE(compareNoCase("\xe4", "\xc4"), 0);
    EXPECT_GT(compareNoCase("\xe4", "z"), 0);
    EXPECT_EQ(compareNoCaseN("abcX", "ABCY", 3), 0);
    EXPECT_NE(compareNoCaseN("abcX", "ABCY", 4), 0);
    EXPECT_EQ(compareNoCaseN("x", "y", 0), 0);
    // The count is only an upper bound; both texts end after two characters and are equal.
    EXPECT_EQ(compareNoCaseN("ab", "AB", 10), 0);
}

TEST(AsciiCase, LeavesNonAsciiBytes) {
    EXPECT_EQ(toUpperAscii('q'), 'Q');
    EXPECT_EQ(toLowerAscii('Q'), 'q');
    EXPECT_EQ(toUpperAscii('\xe4'), '\xe4');
    EXPECT_EQ(toLowerAscii('\xc4'), '\xc4');
    EXPECT_EQ(toUpperAscii('@'), '@');
    // '[' comes right behind 'Z', so a range one too wide would change it.
    EXPECT_EQ(toLowerAscii('['), '[');
}

TEST(FindNoCase, PositionsAndEmptyInputs) {
    EXPECT_EQ(findNoCase("Hello World", "WORLD"), 6u);
    // The try at 0 fails on its third character, and the search must go on at 1, inside the part
    // already compared.
    EXPECT_EQ(findNoCase("aaab", "AAB"), 1u);
    EXPECT_EQ(findNoCase("abc", ""), 0u);
    EXPECT_EQ(findNoCase("", "a"), npos);
    EXPECT_EQ(findNoCase("ab", "abc"), npos);
}

TEST(FindLine, OnlyAtLineStarts) {
    // The CRs at 10 and 18 and the LF at 24 make lines begin at 0, 11, 19 and 25.
    const std::string_view text = "x\x01MSGID: 1\r\x01PID: a\rmsgid\n\x01Tid: b";
    EXPECT_EQ(findLine(text, "\x01PID:"), 11u);
    EXPECT_EQ(findLine(text, "\x01MSGID:"), npos);  // behind 'x', not at a line start
    EXPECT_EQ(findLine(text, "x"), 0u);
    EXPECT_EQ(findLine(text, "\x01TID:"), npos);
    EXPECT_EQ(findLineNoCase(text, "\x01TID:"), 25u);  // behind LF
    EXPECT_EQ(findLineNoCase(text, "MSGID"), 19u);
    EXPECT_EQ(findLine("abc\r", "abcd"), npos);
}

TEST(FindLineEnd, FirstCrOrLfFromPosition) {
    struct Case {
        std::string_view text;
        size_t from;
        size_t expected;
    };
    // CR and LF are separate ends: in "ab\r\ncd" a search from 2 finds the CR and one from 3 finds
    // the LF. A start at or past the end of the text gives npos.
    const Case cases[] = {
        {"ab\rcd", 0, 2},
        {"ab\ncd\r", 0, 2},
        {"ab\r\ncd", 2, 2},
        {"ab\r\ncd", 3, 3},
        {"ab\r\ncd", 4, npos},
        {"", 0, npos},
        {"abc", 5, npos},
        {std::string_view("\0\n", 2), 0, 1},
        {std::string_view("a\x8d"
                          "b\0c\r",
                          6),
         0, 5},  // soft CR and NUL end no line here
    };
    for (const Case& c : cases) EXPECT_EQ(findLineEnd(c.text, c.from), c.expected) << c.text << " from " << c.from;
}

TEST(InsertText, ConsecutiveInsertionsKeepCallOrder) {
    // insertText returns the position right behind what it put in. Passing that on keeps the lines
    // in call order: each is 3 characters long, so the position goes from 0 to 3 to 6. Inserting
    // both at 0 would turn them round.
    std::string buffer = "body\r";
    size_t at = insertText(buffer, 0,
                           "\x01"
                           "A\r");
    at = insertText(buffer, at,
                    "\x01"
                    "B\r");
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(buffer,
              "\x01"
              "A\r\x01"
              "B\rbody\r");
    const size_t end = insertText(buffer, 999, "end");  // clamped to the end
    EXPECT_EQ(end, buffer.size());
    EXPECT_TRUE(buffer.ends_with("body\rend"));
}

TEST(LastBefore, StopsAtFirstStopCharacter) {
    // Only "a.b.c" before the '@' is searched, and its last dot is at 3.
    EXPECT_EQ(lastBefore("a.b.c@d.e", '@', '.'), 3u);
    EXPECT_EQ(lastBefore("a.b.c", '@', '.'), 3u);  // no stop: whole text
    EXPECT_EQ(lastBefore("ab@c.d", '@', '.'), npos);
    EXPECT_EQ(lastBefore("", '@', '.'), npos);
}
