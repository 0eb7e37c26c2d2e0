#pragma once
#include <cstdint>
#include <functional>

// Serial numbers for MSGIDs and outbound packet names. The stored value is the
// configuration's lastMsgIdSerial, written back at the end of the run.
struct MsgIdSerialState {
    int64_t runStart = 0;  // start of the run, seconds since 1970
    bool started = false;
    uint32_t previous = 0;
    // Makes every serial up to its argument taken on disk before one of them is given out: a run killed before
    // its end writes the serial back must not leave names and MSGIDs that the next run gives out again. Unset,
    // nothing is reserved.
    std::function<void(uint32_t upTo)> reserve;
    uint32_t reservedUpTo = 0;
    bool reserved = false;
};

// Serials reserved at a time: one synced write of the configuration per this many.
inline constexpr uint32_t kMsgIdSerialReserve = 64;

// serial is at or ahead of other in modulo-2^32 order (the difference below 2^31).
[[nodiscard]] constexpr bool serialAtOrAhead(uint32_t serial, uint32_t other) {
    return static_cast<uint32_t>(serial - other) < 0x80000000u;
}

// First call of a run: the stored serial + 1 when it is at or ahead of runStart << 4 (in
// modulo-2^32 order), else runStart << 4. Later calls count on. Each result is stored back.
uint32_t nextMsgIdSerial(MsgIdSerialState& state, uint32_t& lastMsgIdSerial);
