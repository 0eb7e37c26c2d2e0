// The Pack Manager's rule check, case by case.
#include <gtest/gtest.h>

#include "setup/text_config/pack_rule_check.h"

namespace {

struct RuleCase {
    const char* rule;
    const char* problem;  // nullptr: accepted
};

TEST(PackRuleCheck, AsThePackManagerChecksItsField) {
    AkaEntry akas[kAkaCount] = {};
    // The only local address in the table is 2:280/1, which is why the rule with VIA 2:280/1 is
    // refused while VIA 2:280/0 is accepted.
    akas[0].address = {2, 280, 1, 0};
    // Neighbouring cases mark the limits: nodes may be shortened to "2 3 .5" after a full address,
    // but a rule cannot begin with 280/1. Wildcards are fine as destinations, not after VIA.
    // Switches may be in either case, and a wrong one is found even behind a good one.
    const RuleCase cases[] = {
        {"2:280/* VIA 2:280/0", nullptr},
        {"2:2#/* VIA HOST /C", nullptr},
        {"2:280/1 2 3 .5", nullptr},
        {"* EXCEPT 2:280/*", nullptr},
        {"2:280/* /c /h", nullptr},
        {"2:280/* VIA 2:280/1", "VIA node is local AKA"},
        {"2:280/1 VIA 2:2#/0", "Bad VIA node"},
        {"2:280/* /X", "Illegal switch"},
        {"2:280/* /C /X", "Illegal switch"},
        {"VIA 2:280/1", "Missing node in pack string"},
        {"EXCEPT 2:280/1", "Missing node in pack string"},
        {"", "Missing node in pack string"},
        {"2:280/* VIA", "Missing VIA node"},
        {"280/1", "Bad node in pack string"},
        {"2:280/1*2", "Bad node in pack string"},
        {"2:123456/1", "Bad node in pack string"},
        {"2:280/1 VIA 2:280/*", "Bad VIA node"},
    };
    for (const RuleCase& c : cases) {
        const auto problem = checkPackRule(c.rule, akas);
        // value_or turns a wrongly accepted rule into a readable mismatch. In the other branch
        // *problem is evaluated only when the expectation fails, which is when it has a value.
        if (c.problem)
            EXPECT_EQ(problem.value_or("(accepted)"), c.problem) << c.rule;
        else
            EXPECT_FALSE(problem) << c.rule << ": " << *problem;
    }
}

}  // namespace
