#pragma once
// Tossed messages into the Hudson base, counted for the run's statistics.
#include <cstdint>

#include "msgbase/hudson/hudson_writer.h"

class HudsonBase;
struct AreaTable;
struct ConfigRecord;
struct MessageRecord;
struct RunCounters;

// Logs that the Hudson base is full, with what to do about it; errno is kept.
void logHudsonFull();

// hudsonWriteMessage, counting the message when it went to a board (board 0 stores nothing). Non-zero on failure;
// a base that is full is logged with what to do about it.
[[nodiscard]] int storeInHudson(HudsonBase& hudson, RunCounters& counters, MessageRecord& message, uint16_t board,
                                SeenByPath seenByPath);

// Whether a packet of packetBytes could pass a limit of the Hudson base, after what is written since the last
// commit: as many messages as the packet could hold, every one stored there with all the toss adds to it. The
// packets before such a packet are committed first, so that a full base keeps back only the one that does not fit.
[[nodiscard]] bool packetMayFillHudson(const HudsonBase& hudson, const AreaTable& areas, const ConfigRecord& cfg,
                                       int64_t packetBytes);
