#pragma once
#include "common/run/error_state.h"
// One message read from a packet, sent where it belongs: netmail directory, an area, or the bad board.
#include "msgbase/hudson/hudson_retoss.h"

struct MessageRecord;
struct TossRun;

// The error state a failed write set, none when the message was placed.
[[nodiscard]] ErrorState tossMessage(TossRun& toss, MessageRecord& message);

// Toss /B: a message of the bad board tossed again with the addresses noted on it. It stays on the bad board
// when it still cannot be placed.
[[nodiscard]] RetossResult retossMessage(TossRun& toss, BadBoardMessage& bad);
