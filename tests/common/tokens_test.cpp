/*
 * Checks a reader that hands out the words of a text one at a time: startTokens sets it on a text
 * and returns the first word, nextToken returns the following ones, and an empty result marks the
 * end. Quotes at the start of a word keep blanks inside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/tokens.h"

namespace {
std::vector<std::string> allTokens(std::string_view text) {
    TokenReader reader;
    std::vector<std::string> words;
    // The loop tests whether there is a word, not whether it has characters, so the empty word
    // from "" does not end it.
    for (auto word = startTokens(reader, text); word; word = nextToken(reader)) {
        words.emplace_back(*word);
        if (words.size() > 1000) break;  // a runaway reader fails the comparison instead of hanging
    }
    return words;
}
}  // namespace

TEST(Tokens, SplitsWordsAndQuotedWords) {
    using W = std::vector<std::string>;
    struct Case {
        const char* text;
        W expected;
    };
    const Case cases[] = {
        {"a b c", W{"a", "b", "c"}},
        {"", W{}},
        {"   ", W{}},
        {"one", W{"one"}},
        {"a  b", W{"a", "b"}},  // extra blanks skipped
        {"  lead trail  ", W{"lead", "trail"}},
        {"\"C:/My Files/a.zip\" b.pkt", W{"C:/My Files/a.zip", "b.pkt"}},
        {"x \"open quote runs on", W{"x", "open quote runs on"}},
        {"\"\" y", W{"", "y"}},      // an empty quoted word
        {"a\"b c", W{"a\"b", "c"}},  // a quote inside a word is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(allTokens(c.text), c.expected);
    }
}

TEST(Tokens, UsesAtMost323Characters) {
    std::string text = std::string(320, 'a') + " bcdef";
    auto words = allTokens(text);
    // 320 letters and the blank use up 321 of the 323 characters, which leaves two for the second
    // word.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1], "bc");
}

TEST(Tokens, NoTextLeftKeepsGivingNone) {
    TokenReader reader;
    EXPECT_EQ(startTokens(reader, "only"), "only");
    EXPECT_FALSE(nextToken(reader));
    // Asking again after the end is allowed and gives the same answer.
    EXPECT_FALSE(nextToken(reader));
    EXPECT_EQ(startTokens(reader, "again here"), "again");  // restart reuses the reader
    EXPECT_EQ(nextToken(reader), "here");
}
