/*
 * Runs the message text helpers over tables of short inputs. Most helpers edit the string they are
 * given, so each loop works on a copy and keeps the row's own text for the comparison or the
 * failure message; stripReplyPrefix returns its result and onlyKludges just answers a question.
 * The rows centre on the line ends CR, LF and soft CR (0x8D), and on empty or unterminated text.
 */
#include <gtest/gtest.h>

#include "common/message/message_lines.h"

namespace {
struct TextCase {
    std::string input;
    std::string expected;
};
}  // namespace

TEST(DeleteFirstLine, RemovesThroughCrAndOneLf) {
    const TextCase cases[] = {
        {"one\rtwo\r", "two\r"},
        {"one\r\ntwo\r", "two\r"},
        {"one\r\n\ntwo\r", "\ntwo\r"},  // only one LF belongs to the line end
        {"no line end", ""},
        {"", ""},
        {"\r", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        deleteFirstLine(text, 0);
        EXPECT_EQ(text, c.expected) << c.input;
    }
    std::string text = "a\rb\rc\r";
    // The second argument is a character offset, not a line number: offset 2 is the 'b', so "b\r"
    // goes and the "a\r" before it stays.
    deleteFirstLine(text, 2);
    EXPECT_EQ(text, "a\rc\r");
    deleteFirstLine(text, 99);  // beyond the end: nothing
    EXPECT_EQ(text, "a\rc\r");
}

TEST(InsertAfterLines, PassesLinesAndTheirLineEnds) {
    struct Case {
        std::string text;
        size_t n;
        std::string expected;
    } cases[] = {
        {"AREA:X\rbody\r", 1, "AREA:X\r#body\r"},
        {"AREA:X\r\n\r\nbody\r", 1, "AREA:X\r\n\r\n#body\r"},  // all CR and LF after the line
        {"a\rb\rc\r", 2, "a\rb\r#c\r"},
        {"a\rb\r", 5, "a\rb\r#"},  // fewer lines: at the end
        {"no cr", 1, "no cr#"},
        {"", 1, "#"},
        {"a\rb\r", 0, "#a\rb\r"},
    };
    for (auto& c : cases) {
        std::string text = c.text;
        size_t behind = insertAfterLines(text, "#", c.n);
        EXPECT_EQ(text, c.expected) << c.text << " n=" << c.n;
        // The return value is the offset just behind the inserted text. For "a\rb\rc\r" with n = 2
        // the '#' lands at 4 and the result is 5.
        EXPECT_EQ(text[behind - 1], '#');
    }
}

TEST(StripReplyPrefix, RemovesRepeatedMarkersOnly) {
    // Markers match in either case and blanks around them go too. "Regarding" stays whole because
    // its "Re" has no colon.
    const TextCase cases[] = {
        {"Re: Re:  (R) Hello", "Hello"},
        {"  RE:re:(r)x", "x"},
        {"Regarding the meeting", "Regarding the meeting"},
        {"(R)", ""},
        {"   ", ""},
        {"", ""},
        {"Hello Re: x", "Hello Re: x"},
        {"R", "R"},  // shorter than a marker
    };
    for (const auto& c : cases) EXPECT_EQ(stripReplyPrefix(c.input), c.expected) << c.input;
}

TEST(ConvertLineFeeds, DropsLfAfterCrAndTurnsOthersIntoCr) {
    // The literals are split after \x8d because a following b or c would be read as more hex
    // digits of the escape.
    const TextCase cases[] = {
        {"a\r\nb\nc\n\nd", "a\rb\rc\r\rd"},
        {"a\x8d\nb",
         "a\x8d"
         "b"},  // LF after a soft CR goes too
        {"\n\n\n", "\r\r\r"},
        {"\nx", "\rx"},
        {"plain\r", "plain\r"},
        {"", ""},
        {"a\r\n\r\nb", "a\r\rb"},
        {"a\r\n\nb", "a\r\rb"},  // the second LF follows an LF, not the CR: a blank line
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        convertLineFeeds(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(RemoveSoftCr, BecomesCrBeforeCrElseDropped) {
    // What follows a soft CR is judged on the original text: in 8D 8D CR the first is dropped, the
    // second becomes CR, which gives two CRs and not three.
    const TextCase cases[] = {
        {"a\x8d\rb\x8d"
         "c",
         "a\r\rb"
         "c"},
        {"\x8d", ""},
        {"\x8d\x8d\r", "\r\r"},
        {"x\r", "x\r"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        removeSoftCr(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(CleanText, AppliesOnlyTheSelectedCleanUps) {
    const std::string input =
        "a\r\nb\x8d"
        "c\n";
    struct Case {
        // The braces set removeLf first, then removeSoftCr.
        TextCleanUps options;
        std::string expected;
    } cases[] = {
        {{false, false}, input},
        {{true, false},
         "a\rb\x8d"
         "c\r"},
        {{false, true}, "a\r\nbc\n"},
        {{true, true}, "a\rbc\r"},
    };
    for (auto& c : cases) {
        std::string text = input;
        cleanText(text, c.options);
        EXPECT_EQ(text, c.expected) << c.options.removeLf << c.options.removeSoftCr;
    }
}

TEST(OnlyKludges, EmptyLinesAndKludgesOnly) {
    // Empty text counts as holding nothing but kludges.
    EXPECT_TRUE(onlyKludges(""));
    EXPECT_TRUE(onlyKludges("\x01PID: x\r\r"));
    EXPECT_TRUE(onlyKludges("\x01PID: x\r\n\x01MSGID: 1:2/3 1\r\n"));
    EXPECT_FALSE(onlyKludges("\x01PID: x\rHello\r"));
    EXPECT_FALSE(onlyKludges(" \r"));  // a blank is text
    EXPECT_FALSE(onlyKludges("text without line end"));
}
