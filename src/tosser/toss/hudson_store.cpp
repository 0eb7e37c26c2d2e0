/*
 * Writes one message to the Hudson base and counts it only once the write succeeded and a board
 * was named.
 */
#include "tosser/toss/hudson_store.h"

#include "common/run/run_state.h"
#include "msgbase/hudson/hudson_writer.h"

int storeInHudson(HudsonBase& hudson, RunCounters& counters, MessageRecord& message, uint16_t board,
                  SeenByPath seenByPath) {
    if (hudsonWriteMessage(hudson, message, board, seenByPath) != 0) return 1;
    if (board != 0) counters.hudson.add();
    return 0;
}
