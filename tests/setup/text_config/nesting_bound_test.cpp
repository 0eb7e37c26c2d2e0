// The nesting bound on random texts, in the process (so that the sanitizer build watches the parser's
// stack): a text nested past the bound is refused before parsing, one within it is parsed, and the
// deepest text the bound lets through is parsed and freed without trouble.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "setup/text_config/text_load.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

constexpr unsigned kBound = 64;  // dots on a line, brackets open at once

struct Nested {
    std::string line;
    unsigned dots = 0;
    unsigned brackets = 0;
};

std::string repeated(std::string_view part, unsigned times) {
    std::string text;
    for (unsigned i = 0; i < times; ++i) text += part;
    return text;
}

// A dotted name of parts: bare, quoted (with dots of their own inside) or with blanks around the dots.
std::string dottedName(std::mt19937& random, unsigned parts) {
    static constexpr std::string_view kParts[] = {"a", "\"q.q\"", "'l.l'", "b_2"};
    static constexpr std::string_view kDots[] = {".", " . "};
    std::string name(kParts[random() % 4]);
    for (unsigned i = 1; i < parts; ++i) name += std::string(kDots[random() % 2]) + std::string(kParts[random() % 4]);
    return name;
}

Nested randomNesting(std::mt19937& random) {
    // Mostly near the bound, now and then far past it.
    const auto depth = [&] {
        return random() % 8 == 0 ? 1000 + static_cast<unsigned>(random() % 40000)
                                 : static_cast<unsigned>(random() % 80);
    };
    Nested n;
    switch (random() % 4) {
        case 0: {  // a table header
            const unsigned parts = depth() + 1;
            n.line = (random() % 2 ? "[" : "[[") + dottedName(random, parts);
            n.line += n.line[1] == '[' ? "]]" : "]";
            n.dots = parts - 1;
            n.brackets = n.line[1] == '[' ? 2 : 1;
            break;
        }
        case 1: {  // a dotted key
            const unsigned parts = depth() + 1;
            n.line = dottedName(random, parts) + " = 'x.y' # a.b.c";
            n.dots = parts - 1;
            break;
        }
        case 2: {  // nested arrays
            const unsigned levels = depth() + 1;
            n.line = "x = " + repeated("[", levels) + "1" + repeated("]", levels);
            n.brackets = levels;
            break;
        }
        default: {  // inline tables with dotted keys in arrays
            const unsigned levels = depth() / 2 + 1;
            n.line = "x = " + repeated("[{k.k = ", levels) + "1" + repeated("}]", levels);
            n.dots = levels;
            n.brackets = levels * 2;
            break;
        }
    }
    return n;
}

TEST(NestingBound, RandomTextsAreRefusedPastTheBoundAndParsedWithinIt) {
    std::mt19937 random(20270104);
    unsigned refused = 0, parsed = 0;
    for (int round = 0; round < 400; ++round) {
        const Nested n = randomNesting(random);
        const std::string text = "[addresses]\nmain = \"2:5020/999\"\n" + n.line + "\n";
        const TextLoadResult r = loadConfigText(text, "random.toml", nullptr, 1700000000);
        ASSERT_FALSE(r.set) << "no such tables in a configuration";
        ASSERT_FALSE(r.errors.empty());
        const bool over = n.dots > kBound || n.brackets > kBound;
        const bool refusedForNesting = has(r.errors.front(), "nest deeper than a configuration does");
        EXPECT_EQ(refusedForNesting, over) << n.line.substr(0, 200) << "\n" << r.errors.front();
        if (over) {
            EXPECT_TRUE(has(r.errors.front(), "random.toml:3: ")) << r.errors.front();
        }
        ++(over ? refused : parsed);
    }
    EXPECT_GT(refused, 50u);
    EXPECT_GT(parsed, 50u);
}

TEST(NestingBound, TheDeepestTextLetThroughIsParsed) {
    // Each bound used to the full: a header, a dotted key under it and nested values in it.
    const std::string header = "[a" + repeated(".a", kBound) + "]\n";
    const std::string key = "b" + repeated(".b", kBound - 1) + ".c = " + repeated("[", kBound - 1) + "{d = 1}" +
                            repeated("]", kBound - 1) + "\n";
    const TextLoadResult r = loadConfigText(header + key, "deep.toml", nullptr, 1700000000);
    ASSERT_FALSE(r.errors.empty());
    for (const std::string& error : r.errors) EXPECT_FALSE(has(error, "nest deeper")) << error;
    EXPECT_TRUE(has(r.errors[0], "unknown table or key")) << r.errors[0];
}

// Characters beyond ASCII where toml++ looks for blanks (outside what it reads as strings) reach an unreachable
// branch of its whitespace table. A quote behind a bare value does not begin a string for toml++, so the text after
// it is refused here, not passed over as a string's. In-process, so the sanitizers watch the parser.
TEST(TextBeforeTheParser, NonAsciiBehindAQuoteThatBeginsNoStringIsRefused) {
    const struct {
        std::string text;
        bool refused;
    } cases[] = {
        {"[addresses]\nmain = 22:5020/999\".a\xd1\x9e.a\"\n", true},
        {"[addresses]\nmain = 22:5020/999.\"a\xd1\x9e.a\"\n", true},
        {"[addresses]\na.\"b\xc3\xb6\" = 1\n", false},
        {"[addresses]\nmain = \"2:5020/999\" \"\xc3\xb6\"\n", true},
        {"[general]\nsysop_name = \"J\xc3\xb6rg\"\n", false},
        {"[[node]]\nsystem = '2:5020/1'\nsysop_name = '''\xc3\x85sa'''\n", false},
        {"x = [\"\xc3\xa4\", { y = \"\xc3\xb6\" }]\n\"q\xc3\xb6\".z = 1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLoadResult r = loadConfigText(c.text, "quotes.toml", nullptr, 1700000000);
        const bool refused = !r.errors.empty() && has(r.errors.front(), "a quote where no key or value begins");
        EXPECT_EQ(refused, c.refused) << (r.errors.empty() ? std::string() : r.errors.front());
    }
}

}  // namespace
