/*
 * Checks how addresses are written as text, read back and put in order. Formatting leaves out
 * parts that are zero, while parsing insists on a zone and lets the caller decide whether the
 * point may be missing. The comparisons work on unsigned 16-bit fields from the zone down to the
 * point, and two variants ignore some of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/address/ftn_address.h"

TEST(FormatAddress, ZoneAndPointOnlyWhenSet) {
    struct Case {
        FtnAddress address;
        const char* brief;
        const char* full;
    };
    // A zero zone is left out of both forms, a zero point only out of the brief one. So 0/0 gains
    // ".0" in the full form but no "0:" in front.
    const Case cases[] = {
        {{0, 0, 0, 0}, "0/0", "0/0.0"},
        {{2, 280, 1, 3}, "2:280/1.3", "2:280/1.3"},
        {{2, 280, 1, 0}, "2:280/1", "2:280/1.0"},
        {{0, 280, 1, 5}, "280/1.5", "280/1.5"},
        {{65535, 65535, 65535, 65535}, "65535:65535/65535.65535", "65535:65535/65535.65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatAddress(c.address), c.brief);
        EXPECT_EQ(formatAddressFull(c.address), c.full);
    }
}

TEST(FormatAddress, ManyResultsStayIndependent) {
    // Results are owned strings: a fifth call no longer overwrites the first.
    std::vector<std::string> texts;
    for (uint16_t i = 1; i <= 5; ++i) texts.push_back(formatAddress({2, 280, i, 0}));
    EXPECT_EQ(texts[0], "2:280/1");
    EXPECT_EQ(texts[4], "2:280/5");
}

TEST(ParseAddress, AcceptsFourPartsAndOptionallyThree) {
    struct Case {
        const char* text;
        PointRule rule;
        bool ok;
        FtnAddress expected;
    };
    // With an optional point, a missing one and a bare dot both read as 0. Blanks may stand before
    // a number but not before a separator, so " 2: 280/ 1. 3" is read and "2 :280/1.3" is refused.
    // Text behind a complete address does not matter here.
    const Case cases[] = {
        {"2:280/1.3", PointRule::required, true, {2, 280, 1, 3}},
        {"2:280/1.0", PointRule::required, true, {2, 280, 1, 0}},
        {"2:280/1", PointRule::required, false, {}},
        {"2:280/1", PointRule::optional, true, {2, 280, 1, 0}},
        {"2:280/1.", PointRule::optional, true, {2, 280, 1, 0}},
        {"2:280/1.", PointRule::required, false, {}},
        {"2:280/1.3 trailing", PointRule::required, true, {2, 280, 1, 3}},
        {" 2: 280/ 1. 3", PointRule::required, true, {2, 280, 1, 3}},
        {"280/1.3", PointRule::optional, false, {}},
        {"2:280", PointRule::optional, false, {}},
        {"", PointRule::optional, false, {}},
        {"2 :280/1.3", PointRule::required, false, {}},
        {"2:280/65536.0", PointRule::required, false, {}},  // would wrap to 0 with %hu
        {"2:-1/1.0", PointRule::required, false, {}},
        {"65535:65535/65535.65535", PointRule::required, true, {65535, 65535, 65535, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseAddress(c.text, c.rule);
        // Ends the test on a mismatch, so that an empty result is not dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*parsed, c.expected);
        }
    }
}

TEST(ParseAddress, PrefixReportsConsumedLength) {
    auto parsed = parseAddressPrefix("2:280/1 rest", PointRule::optional);
    ASSERT_TRUE(parsed);
    // The length covers the address alone: "2:280/1" has 7 characters, and the blank behind it is
    // not counted.
    EXPECT_EQ(parsed->length, 7u);
    parsed = parseAddressPrefix("1:2/3.4,x");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->length, 7u);
}

TEST(CompareAddress, OrdersFieldByFieldUnsigned) {
    const FtnAddress a{2, 280, 1, 0};
    EXPECT_EQ(compareAddress(a, a), 0);
    EXPECT_LT(compareAddress(a, {2, 280, 1, 1}), 0);
    // The zone decides first: 3 is above 2 even with the other fields of the second address at
    // their maximum.
    EXPECT_GT(compareAddress({3, 1, 1, 0}, {2, 65535, 65535, 65535}), 0);
    // Read as a signed 16-bit number, 40000 would be -25536 and sort below 280.
    EXPECT_LT(compareAddress({2, 280, 1, 0}, {2, 40000, 1, 0}), 0);  // unsigned: 40000 above 280
    EXPECT_EQ(compareAddressNoZone({1, 280, 1, 2}, {2, 280, 1, 2}), 0);
    // Zones 9 and 1 are ignored, and node 1 against 2 decides before the points are looked at.
    EXPECT_LT(compareAddressNoZone({9, 280, 1, 2}, {1, 280, 2, 0}), 0);
    // Neither zone nor point counts here, so two different addresses compare as equal.
    EXPECT_EQ(compareNetNode(FtnAddress{1, 280, 1, 2}, FtnAddress{2, 280, 1, 7}), 0);
    EXPECT_GT(compareNetNode(FtnAddress{0, 281, 0, 0}, FtnAddress{0, 280, 9, 0}), 0);
}

TEST(CompareAddress, OperatorLessSortsLikeCompare) {
    std::vector<FtnAddress> list{{2, 280, 1, 1}, {1, 5, 5, 0}, {2, 280, 1, 0}, {2, 5, 9, 0}};
    std::sort(list.begin(), list.end());
    // Net 5 comes before net 280 although its node, 9, is the higher one.
    const std::vector<FtnAddress> expected{{1, 5, 5, 0}, {2, 5, 9, 0}, {2, 280, 1, 0}, {2, 280, 1, 1}};
    EXPECT_EQ(list, expected);
}
