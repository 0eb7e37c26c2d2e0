#pragma once
// Tossed messages into the Hudson base, counted for the run's statistics.
#include <cstdint>

#include "msgbase/hudson/hudson_writer.h"

class HudsonBase;
struct MessageRecord;
struct RunCounters;

// hudsonWriteMessage, counting the message when it went to a board (board 0 stores nothing). Non-zero on failure.
int storeInHudson(HudsonBase& hudson, RunCounters& counters, MessageRecord& message, uint16_t board,
                  SeenByPath seenByPath);
