#pragma once
// One netmail message from a packet: for this system or in transit, into the netmail directory.
#include <cstdint>

#include "tosser/toss/toss_outcome.h"

struct MessageRecord;
struct TossRun;

TossOutcome tossNetmail(TossRun& toss, MessageRecord& message);
