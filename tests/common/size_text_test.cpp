/*
 * Checks sizeText on both sides of each change of unit: a number stays in its unit while it is
 * below 102400, then it is divided by 1024 and rounded down, so 102400 gives 100KB but 104857599
 * still gives 102399KB.
 */
#include <gtest/gtest.h>

#include "common/text/size_text.h"

TEST(SizeText, UnitLimitsWithoutRounding) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {102399, "102399"},
        {102400, "100KB"},
        {104857599, "102399KB"},
        {104857600, "100MB"},
        {107374182399ull, "102399MB"},
        {107374182400ull, "100GB"},
        {UINT64_MAX, "17179869183GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}
