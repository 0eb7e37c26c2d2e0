/*
 * Hands out consecutive serials, seeding the first from the stored one or the run's start time,
 * and reserves them in blocks.
 */
#include "common/message/msgid_serial.h"

uint32_t nextMsgIdSerial(MsgIdSerialState& state, uint32_t& lastMsgIdSerial) {
    uint32_t result;
    if (!state.started) {
        uint32_t timeBased = static_cast<uint32_t>(static_cast<uint64_t>(state.runStart) << 4);
        result = serialAtOrAhead(lastMsgIdSerial, timeBased) ? lastMsgIdSerial + 1 : timeBased;
        state.started = true;
    } else {
        result = state.previous + 1;
    }
    // Reserving comes before returning: a block begun at 100 reaches 163, so 164 reserves the
    // next.
    if (state.reserve && (!state.reserved || !serialAtOrAhead(state.reservedUpTo, result))) {
        state.reservedUpTo = result + (kMsgIdSerialReserve - 1);
        state.reserved = true;
        state.reserve(state.reservedUpTo);
    }
    state.previous = result;
    lastMsgIdSerial = result;
    return result;
}
