/*
 * Runs two matchers over one table. Both ignore case, let '*' stand for any number of characters
 * including none and '?' for exactly one, and need the pattern to cover the whole name.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/text/wildcard.h"

TEST(MatchWildcard, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool wildcard;
        bool fileMask;
    };
    // The columns differ only for "*.*": to matchWildcard its dot is a plain character that the
    // name must contain, while matchFileMask accepts any name, even an empty one. "*.*.*" has no
    // such exception and fails on "a.b" in both.
    const Case cases[] = {
        {"*.pkt", "A.PKT", true, true},
        {"*.PKT", "a.pkt", true, true},
        {"*.*", "README", false, true},
        {"*.*", "a.b", true, true},
        {"*.*", "", false, true},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        {"?", "", false, false},
        {"?", "a", true, true},
        {"??", "a", false, false},
        {"*.mo?", "0000ff01.MO1", true, true},
        {"*.mo?", "0000ff01.mo", false, false},
        {"msg*.tlv", "msg123.tlv", true, true},
        {"msg*.tlv", "msg123.tlv.bak", false, false},
        {"*a*b", "xaxxb", true, true},
        {"*a*b", "xaxxbc", false, false},
        {"a*", "A", true, true},
        {"*ab", "aab", true, true},  // the star must retry after a partial match
        {"*.*.*", "a.b", false, false},
        {"**x", "yx", true, true},
        {"*.pkt", "*.pkt", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.wildcard);
        EXPECT_EQ(matchFileMask(c.pattern, c.name), c.fileMask);
    }
}

TEST(MatchWildcard, HostilePatternFinishesQuickly) {
    // Plain recursion would try on the order of C(4000, 40) splits here.
    std::string pattern;
    // Forty times "*a" and then a 'b' that the name lacks, so the mismatch shows only at the very
    // end of a try.
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "b";
    const std::string name(4000, 'a');
    EXPECT_FALSE(matchWildcard(pattern, name));
    // With a 'b' at the end the same pattern matches, so the quick answer above is not just giving
    // up early.
    EXPECT_TRUE(matchWildcard(pattern, name + "b"));
}
