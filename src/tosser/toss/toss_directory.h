#pragma once
// The loose packets of the local-packets and inbound directories, each one tossed and committed as a whole.
#include <cstdint>

struct TossRun;

// Tosses the packets of the local-packets directory (only when first is set; they count as secure) and then of
// the inbound directory. Stops at an error state, the mail bomb or a stop request. Returns the error state.
uint16_t tossDirectory(TossRun& toss, bool first);

// True while the toss may go on: no error state, no mail bomb, no stop signal.
bool tossMayContinue();
