/*
 * Checks which netmail a routing rule takes and where it sends it. Rules are applied to candidate
 * lists held in memory, and the outcome is read from each candidate's routeTo, whose zone stays 0
 * when nothing took the netmail. A table runs one rule against one netmail. The tests after it
 * cover what carries over between calls on the same list, the expansion of digit wildcards, and
 * malformed rules, which end the program.
 */
#include "tosser/pack/pack_rules.h"

#include <gtest/gtest.h>

#include "common/message/message_record.h"
#include "support/temp_dir.h"

namespace {

struct RuleCase {
    const char* rule;
    FtnAddress destination;
    uint16_t attributes;
    FtnAddress expected;  // zone 0: not routed
};

class PackRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PackRuleTest, RoutesAsTheRuleSays) {
    const RuleCase& c = GetParam();
    // The closing 0 is the flags value. FlagsAndEarlierRoutesWin passes 1 there, and such a
    // candidate is not routed even by a matching rule.
    std::vector<PackCandidate> list{{1, c.destination, {}, c.attributes, 0}};
    applyPackRule(c.rule, 0, list);
    EXPECT_EQ(list[0].routeTo, c.expected) << c.rule << " for " << formatAddress(c.destination);
}

constexpr uint16_t L = kAttrLocal;

// Without VIA the netmail goes to its own destination, point included, so 3.5 stays 3.5. VIA HOST
// keeps the net and sets the node to 0: 2:25/7 goes to 2:25/0. A "?" stands for one digit, so it
// takes node 7 but not 17. Crash, hold and orphan netmail is passed over unless the rule has /C,
// /H or /O, while /I and /L narrow a rule to in-transit or local netmail.
INSTANTIATE_TEST_SUITE_P(Rules, PackRuleTest,
                         ::testing::Values(RuleCase{"2:280/* VIA 2:280/0", {2, 280, 5, 0}, L, {2, 280, 0, 0}},
                                           RuleCase{"2:280/* VIA 2:280/0", {2, 280, 5, 3}, L, {2, 280, 0, 0}},
                                           RuleCase{"2:280/* VIA 2:280/0", {2, 280, 0, 0}, L, {2, 280, 0, 0}},
                                           RuleCase{"2:280/* VIA 2:280/0", {2, 281, 5, 0}, L, {}},
                                           RuleCase{"2:2#/* VIA HOST", {2, 25, 7, 0}, L, {2, 25, 0, 0}},
                                           RuleCase{"2:2#/* via host", {2, 29, 7, 1}, L, {2, 29, 0, 0}},
                                           RuleCase{"2:2#/* VIA HOST", {2, 30, 7, 0}, L, {}},
                                           RuleCase{"2:280/1 2 3 .5", {2, 280, 2, 0}, L, {2, 280, 2, 0}},
                                           RuleCase{"2:280/1 2 3 .5", {2, 280, 3, 5}, L, {2, 280, 3, 5}},
                                           RuleCase{"2:280/1 2 3 .5", {2, 280, 1, 9}, L, {2, 280, 1, 9}},
                                           RuleCase{"2:280/1 2 3 .5", {2, 280, 4, 0}, L, {}},
                                           RuleCase{"* EXCEPT 2:280/*", {2, 281, 1, 0}, L, {2, 281, 1, 0}},
                                           RuleCase{"* EXCEPT 2:280/*", {2, 280, 1, 0}, L, {}},
                                           RuleCase{"2:280/?", {2, 280, 7, 0}, L, {2, 280, 7, 0}},
                                           RuleCase{"2:280/?", {2, 280, 17, 0}, L, {}},
                                           RuleCase{"2:280/1.*", {2, 280, 1, 0}, L, {2, 280, 1, 0}},
                                           RuleCase{"2:280/1", {2, 280, 1, 0}, L | kAttrCrash, {}},
                                           RuleCase{"2:280/1 /C", {2, 280, 1, 0}, L | kAttrCrash, {2, 280, 1, 0}},
                                           RuleCase{"2:280/1 /h", {2, 280, 1, 0}, L | kAttrHold, {2, 280, 1, 0}},
                                           RuleCase{"2:280/1 /I", {2, 280, 1, 0}, L, {}},
                                           RuleCase{"2:280/1 /L", {2, 280, 1, 0}, kAttrInTransit, {}},
                                           RuleCase{"2:280/1", {2, 280, 1, 0}, L | kAttrOrphan, {}},
                                           RuleCase{"2:280/1 /O", {2, 280, 1, 0}, L | kAttrOrphan, {2, 280, 1, 0}},
                                           RuleCase{"2:280/1", {2, 280, 1, 0}, L | kAttrSent, {}},
                                           RuleCase{"2:280/1 VIA 2:280/9", {2, 280, 1, 0}, L, {2, 280, 9, 0}}));

// Both netmails have the same destination. The later "*" alone would give 2:280/1, so finding
// 2:280/9 shows that a route once set is not overwritten.
TEST(PackRules, FlagsAndEarlierRoutesWin) {
    std::vector<PackCandidate> list{{1, {2, 280, 1, 0}, {}, L, 1}, {2, {2, 280, 1, 0}, {}, L, 0}};
    applyPackRule("2:280/1 VIA 2:280/9", 0, list);
    applyPackRule("*", 0, list);
    EXPECT_EQ(list[0].routeTo.zone, 0) << "FLAGS DIR is never packed";
    EXPECT_EQ(list[1].routeTo, (FtnAddress{2, 280, 9, 0})) << "the first rule decides";
}

// The point is named first and takes only .7. The node then takes .8 as one of its points, but
// leaves .7 with the route it already has.
TEST(PackRules, ViaNodeTakesItsPoints) {
    std::vector<PackCandidate> list{{1, {2, 280, 1, 7}, {}, L, 0}, {2, {2, 280, 1, 8}, {}, L, 0}};
    applyPackViaNode({2, 280, 1, 7}, 0, list);
    applyPackViaNode({2, 280, 1, 0}, 0, list);
    EXPECT_EQ(list[0].routeTo, (FtnAddress{2, 280, 1, 7}));
    EXPECT_EQ(list[1].routeTo, (FtnAddress{2, 280, 1, 0}));
}

// Both "#" signs get the same digit in a line, which makes 10 lines and not 100. A rule without
// "#" comes back as a single line.
TEST(PackRules, DigitExpansion) {
    const auto lines = expandPackRuleDigits("2:2#/#");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[3], "2:23/3");
    EXPECT_EQ(expandPackRuleDigits("2:280/1").size(), 1u);
}

using PackRuleDeath = ::testing::Test;
// The three entries lack a zone, put a star after digits in the net, and write the VIA node with a
// leading zero. EXPECT_EXIT runs each in a child process, so the exit does not end the test run.
TEST(PackRuleDeath, BadEntriesEndTheProgram) {
    std::vector<PackCandidate> list{{1, {2, 280, 1, 0}, {}, L, 0}};
    EXPECT_EXIT(exitWithRunEnd([&] { applyPackRule("280/1", 0, list); }), ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(exitWithRunEnd([&] { applyPackRule("2:28*/1", 0, list); }), ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(exitWithRunEnd([&] { applyPackRule("2:280/1 VIA 2:280/01", 0, list); }), ::testing::ExitedWithCode(4),
                "");
}

}  // namespace
