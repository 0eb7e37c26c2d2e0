/*
 * Checks how baseNameFromTag builds a message base path from a prefix and an area tag: filtering
 * and case folding, the length limit, and counting up while a name is taken. The taken names come
 * from a callback that takenFrom builds over a vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/base_name.h"

namespace {
// Answers by index, with nullopt marking the end of the list. The vector is captured by reference,
// so it must outlive the callback.
TakenBasePath takenFrom(const std::vector<std::string>& paths) {
    return [&paths](size_t n) -> std::optional<std::string_view> {
        if (n >= paths.size()) return std::nullopt;
        return paths[n];
    };
}
}  // namespace

TEST(BaseNameFromTag, FiltersAndFoldsTheTag) {
    struct Case {
        const char* prefix;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"c:\\jam\\", "FIDO.TEST", "c:\\jam\\fido.test"},
        {"/srv/jam/", "Fido.Test", "/srv/jam/Fido.Test"},      // has lower case: kept
        {"/srv/jam/", "A/B\\C:D E\"F*G", "/srv/jam/abcdefg"},  // path and shell characters dropped
        {"/srv/jam/", "!#+-.@^_~09AZaz", "/srv/jam/!#+-.@^_~09AZaz"},
        {"/srv/jam/", "\x1b[2J\nX\xe4", "/srv/jam/2jx"},
        {"", "TAG", "tag"},
    };
    for (const Case& c : cases) EXPECT_EQ(baseNameFromTag(c.prefix, c.tag), c.expected);
}

TEST(BaseNameFromTag, PrefixAndTagTakeAtMost60) {
    const std::string prefix = "/srv/ftn/jam/";  // 13 characters
    const std::string tag(80, 'A');
    // 60 less the 13 of the prefix leaves 47 characters of the tag.
    EXPECT_EQ(baseNameFromTag(prefix, tag), prefix + std::string(47, 'a'));
    // Characters cut by the limit are counted before filtering.
    EXPECT_EQ(baseNameFromTag(prefix, std::string(47, '*') + "ABC"), prefix);
    // A prefix already over the limit is not cut; the tag is dropped instead.
    const std::string longPrefix(70, 'p');
    EXPECT_EQ(baseNameFromTag(longPrefix, "TAG"), longPrefix);
}

TEST(BaseNameFromTag, CountsUpWhileTaken) {
    std::vector<std::string> taken{"C:\\JAM\\FIDO.TEST"};
    // Taken despite the different case; a name without a final number gets a 0.
    EXPECT_EQ(baseNameFromTag("c:\\jam\\", "FIDO.TEST", takenFrom(taken)), "c:\\jam\\fido.test0");
    // The search restarts from the first entry after each change.
    taken = {"c:\\jam\\fido.test1", "c:\\jam\\fido.test0", "c:\\jam\\fido.test"};
    // Goes from fido.test over test0 and test1 to test2. As the list holds them in reverse order,
    // a single pass would stop at test0.
    EXPECT_EQ(baseNameFromTag("c:\\jam\\", "FIDO.TEST", takenFrom(taken)), "c:\\jam\\fido.test2");
    taken = {"/j/area9", "/j/area10"};
    EXPECT_EQ(baseNameFromTag("/j/", "AREA9", takenFrom(taken)), "/j/area11");
    taken = {"/j/b007"};
    // Leading zeros go: 007 becomes 8.
    EXPECT_EQ(baseNameFromTag("/j/", "B007", takenFrom(taken)), "/j/b8");
    const std::string huge = "/j/n" + std::string(40, '9');
    taken = {huge};
    // 40 nines fit no built-in integer, so the carry has to run through the digits as text.
    EXPECT_EQ(baseNameFromTag("/j/", "N" + std::string(40, '9'), takenFrom(taken)), "/j/n1" + std::string(40, '0'));
    taken = {};
    EXPECT_EQ(baseNameFromTag("/j/", "X", takenFrom(taken)), "/j/x");
}
