#include "msgbase/jam/jam_reply_chains.h"

#include <algorithm>

#include "msgbase/jam/jam_records.h"

namespace {

// CRC in the high half, position in the low half: sorted, the first entry of a CRC is its first message.
std::vector<uint64_t> sortedByCrc(std::span<const uint32_t> crcs) {
    std::vector<uint64_t> keys(crcs.size());
    for (size_t i = 0; i < crcs.size(); ++i) keys[i] = (uint64_t{crcs[i]} << 32) | i;
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32_t crcOf(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
uint32_t positionOf(uint64_t key) { return static_cast<uint32_t>(key); }

// Number of the first message with this CRC, 0 when none.
uint32_t firstWith(const std::vector<uint64_t>& keys, uint32_t crc) {
    const auto found = std::lower_bound(keys.begin(), keys.end(), uint64_t{crc} << 32);
    return found != keys.end() && crcOf(*found) == crc ? positionOf(*found) + 1 : 0;
}

}  // namespace

JamReplyLinks jamReplyChains(std::span<const uint32_t> msgIdCrcs, std::span<const uint32_t> replyCrcs) {
    const size_t count = msgIdCrcs.size();
    JamReplyLinks links;
    links.replyTo.assign(count, 0);
    links.reply1st.assign(count, 0);
    links.replyNext.assign(count, 0);
    {
        const std::vector<uint64_t> byMsgId = sortedByCrc(msgIdCrcs);
        for (size_t m = 0; m < count; ++m)
            if (replyCrcs[m] != kJamNoCrc) links.replyTo[m] = firstWith(byMsgId, replyCrcs[m]);
    }
    const std::vector<uint64_t> byReply = sortedByCrc(replyCrcs);
    for (size_t m = 0; m < count; ++m)
        if (msgIdCrcs[m] != kJamNoCrc) links.reply1st[m] = firstWith(byReply, msgIdCrcs[m]);

    // Within a run of one REPLY CRC (positions ascending), walked from its end: the next message with another
    // MSGID is the neighbour, or, when the neighbour has the same MSGID, the neighbour's answer.
    for (size_t end = byReply.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && crcOf(byReply[begin - 1]) == crcOf(byReply[end - 1])) --begin;
        uint32_t nextOfLater = 0;
        for (size_t p = end - 1; p + 1 > begin; --p) {
            const uint32_t m = positionOf(byReply[p]);
            uint32_t next = 0;
            if (p + 1 < end) {
                const uint32_t later = positionOf(byReply[p + 1]);
                next = msgIdCrcs[later] != msgIdCrcs[m] ? later + 1 : nextOfLater;
            }
            nextOfLater = next;
            if (links.replyTo[m] != 0) links.replyNext[m] = next;
            if (p == 0) break;
        }
        end = begin;
    }
    return links;
}
