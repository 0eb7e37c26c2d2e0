#include <gtest/gtest.h>

#include <array>

#include "common/address/aka_lookup.h"

namespace {
// A full 32-entry table as the configuration holds it; unset entries are empty.
class AkaTable : public ::testing::Test {
protected:
    void SetUp() override {
        akas[0] = {{2, 280, 1, 0}, 0};
        akas[1] = {{2, 280, 1, 7}, 0};
        akas[2] = {};  // AKA 2 empty
        akas[3] = {{2, 281, 5, 0}, 31999};
        akas[4] = {{1, 100, 2, 0}, 0};
        akas[5] = {{2, 281, 9, 0}, 0};
        akas[6] = {{21, 1, 1, 0}, 0};
        akas[7] = {{21, 2, 3, 0}, 0};
    }
    std::array<AkaEntry, kAkaCount> akas{};
};
}  // namespace

TEST_F(AkaTable, AddressAndTextOutsideTheTable) {
    EXPECT_EQ(akaText(akas, 40, AkaFallBack::none), "0:0/0.0");
    EXPECT_EQ(akaText(akas, 40, AkaFallBack::mainAddress), "2:280/1");
    EXPECT_EQ(akaText(akas, -1, AkaFallBack::mainAddress), "2:280/1");
    EXPECT_EQ(akaText(akas, 1, AkaFallBack::none), "2:280/1.7");
    EXPECT_EQ(akaText(akas, 2, AkaFallBack::none), "0/0");  // an empty entry is shown as it is
    EXPECT_EQ(akaAddress(akas, 31, AkaFallBack::mainAddress), FtnAddress{});
    EXPECT_EQ(akaAddress(akas, 32, AkaFallBack::none), FtnAddress{});
    EXPECT_EQ(akaAddress(akas, 32, AkaFallBack::mainAddress), akas[0].address);
    EXPECT_EQ(akaAddress({}, 0, AkaFallBack::mainAddress), FtnAddress{});
}

TEST_F(AkaTable, MatchAkaPreferredThenThreePasses) {
    struct Case {
        FtnAddress remote;
        int preferred;
        int expected;
    };
    const Case cases[] = {
        {{2, 281, 5, 3}, 1, 0},                           // preferred entry in use wins over a better match
        {{2, 281, 5, 3}, 3, 3},                           // preferred AKA 2 is empty: passes, net/node match
        {{2, 281, 5, 3}, 33, 3},                          // out of range: passes
        {{2, 281, 5, 3}, 0, 3},                           // zone, net and node
        {{2, 281, 77, 0}, 0, 3},                          // zone and net: first of 3 and 5
        {{21, 2, 99, 0}, 0, 7},                           // zone and net beats the earlier zone-only entry 6
        {{21, 50, 50, 0}, 0, 6},                          // zone only: first hit
        {{1, 200, 1, 0}, 0, 4},  {{2, 280, 1, 7}, 0, 0},  // entry 0 and 1 share zone:net/node: lowest index
        {{7, 1, 1, 0}, 0, 0},                             // no AKA in that zone
        {{0, 0, 0, 0}, 0, 0},                             // empty entries never match, even a zero address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatAddress(c.remote) + " preferred " + std::to_string(c.preferred));
        EXPECT_EQ(matchAka(akas, c.remote, c.preferred), c.expected);
    }
}

TEST_F(AkaTable, FindAkaAndOwnPoints) {
    EXPECT_EQ(findAka(akas, {2, 280, 1, 7}), 1);
    EXPECT_EQ(findAka(akas, {2, 280, 1, 8}), -1);
    EXPECT_EQ(findAka(akas, {}), -1);
    EXPECT_EQ(findAkaNoZone(akas, {9, 100, 2, 0}), 4);
    EXPECT_EQ(findAkaNoZone(akas, {0, 0, 0, 0}), -1);
    EXPECT_TRUE(isOwnPoint(akas, {2, 280, 1, 5}));
    EXPECT_TRUE(isOwnPoint(akas, {2, 281, 9, 1}));
    EXPECT_FALSE(isOwnPoint(akas, {2, 280, 1, 0}));  // no point number
    EXPECT_FALSE(isOwnPoint(akas, {1, 280, 1, 5}));  // other zone
    EXPECT_FALSE(isOwnPoint(akas, {0, 0, 0, 3}));    // empty entries do not count
}

TEST_F(AkaTable, FakenetRoundTrip) {
    FtnAddress node{2, 281, 5, 0};
    EXPECT_EQ(toFakenet(akas, node), -1);
    EXPECT_EQ(node, (FtnAddress{2, 281, 5, 0}));

    FtnAddress point{2, 281, 5, 12};
    EXPECT_EQ(toFakenet(akas, point), 3);
    EXPECT_EQ(point, (FtnAddress{2, 31999, 12, 0}));
    EXPECT_EQ(fromFakenet(akas, point), 3);
    EXPECT_EQ(point, (FtnAddress{2, 281, 5, 12}));

    FtnAddress noFakenet{2, 280, 1, 4};  // entry 0 has no fakenet
    EXPECT_EQ(toFakenet(akas, noFakenet), -1);
    EXPECT_EQ(noFakenet, (FtnAddress{2, 280, 1, 4}));

    FtnAddress pointAddress{2, 31999, 5, 1};
    EXPECT_EQ(fromFakenet(akas, pointAddress), -1);
    FtnAddress netZero{2, 0, 5, 0};  // fakenet 0 means none and must not match
    EXPECT_EQ(fromFakenet(akas, netZero), -1);
    EXPECT_EQ(netZero, (FtnAddress{2, 0, 5, 0}));
}

TEST(FakenetExample, FromFakenetGivesPointOfTheOwnNode) {
    std::array<AkaEntry, kAkaCount> akas{};
    akas[0] = {{2, 280, 1, 0}, 31999};
    FtnAddress a{2, 31999, 5, 0};
    EXPECT_EQ(fromFakenet(akas, a), 0);
    EXPECT_EQ(a, (FtnAddress{2, 280, 1, 5}));
}
