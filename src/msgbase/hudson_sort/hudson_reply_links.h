#pragma once
// Reply chains of the Hudson base by subject: within each board, a message's PrevReply is the nearest earlier
// message with the same subject key, and that message's NextReply points back at it. Shared by the sort and by the
// maintenance, which both rebuild the chains of the whole base.
#include <cstdint>
#include <span>

#include "msgbase/hudson/hudson_records.h"

// What the chains are built from; the links are filled in.
struct HudsonThreadEntry {
    int16_t number = 0;
    uint8_t board = 0;
    bool deleted = false;  // in no chain: a reader would follow a link into a message it cannot show
    uint32_t subjectKey = 0;
    int16_t prevReply = 0;
    int16_t nextReply = 0;
};

// The subject key: crc32UpperNoDigits of the subject without "Re:".
uint32_t hudsonSubjectKey(const HudsonHeader& header);

// Sets prevReply and nextReply of every entry; inOrder is the base's order after any sorting. Boards outside
// 1..200 and deleted entries get no links. Linear in the number of entries.
void linkHudsonThreads(std::span<HudsonThreadEntry> inOrder);

// The same over headers in file order, writing PrevReply and NextReply into them.
void linkHudsonHeaders(std::span<HudsonHeader> headers);
