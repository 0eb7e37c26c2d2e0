#include <gtest/gtest.h>

#include <vector>

#include "common/message/msgid_serial.h"

TEST(NextMsgIdSerial, FirstCallOfARun) {
    const int64_t start = 1676548800;
    const uint32_t shifted = static_cast<uint32_t>(start << 4);
    struct Case {
        uint32_t stored;
        uint32_t expected;
    } cases[] = {
        {shifted + 10, shifted + 11},      // stored ahead: counts on
        {shifted, shifted + 1},            // equal counts as ahead
        {shifted - 0x80000000u, shifted},  // 2^31 behind: start time
        {shifted - 1, shifted},            // just behind
        {shifted + 0x7fffffffu, shifted + 0x80000000u},
        {0, shifted},
    };
    for (auto& c : cases) {
        MsgIdSerialState state;
        state.runStart = start;
        uint32_t stored = c.stored;
        EXPECT_EQ(nextMsgIdSerial(state, stored), c.expected) << c.stored;
        EXPECT_EQ(stored, c.expected);
    }
}

TEST(NextMsgIdSerial, LaterCallsCountOnAndWrap) {
    // A start time whose shift leaves the 32 bits: taken modulo 2^32.
    MsgIdSerialState state;
    state.runStart = int64_t{0x1fffffff};
    uint32_t stored = 0xffffff00u;  // behind the start time
    EXPECT_EQ(nextMsgIdSerial(state, stored), 0xfffffff0u);
    for (uint32_t i = 1; i <= 20; ++i) EXPECT_EQ(nextMsgIdSerial(state, stored), 0xfffffff0u + i);
    EXPECT_EQ(stored, 4u);
}

// Every serial handed out is covered by a reservation made before it, also across the wrap; one reservation serves
// a block of them.
TEST(NextMsgIdSerial, EverySerialIsReservedBeforeItIsGivenOut) {
    MsgIdSerialState state;
    state.runStart = int64_t{0x1fffffff};
    std::vector<uint32_t> reservations;
    state.reserve = [&](uint32_t upTo) { reservations.push_back(upTo); };
    uint32_t stored = 0;
    const size_t count = 3 * kMsgIdSerialReserve + 5;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t serial = nextMsgIdSerial(state, stored);
        ASSERT_FALSE(reservations.empty());
        EXPECT_LE(static_cast<int32_t>(serial - reservations.back()), 0) << serial;
        EXPECT_GT(static_cast<int32_t>(serial - (reservations.back() - kMsgIdSerialReserve)), 0) << serial;
    }
    EXPECT_EQ(reservations.size(), 4u);
}
