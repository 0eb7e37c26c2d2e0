#pragma once
// One netmail message from a packet: for this system or in transit, into the netmail directory.
#include <cstdint>

#include "tosser/toss/toss_outcome.h"

struct MessageRecord;
struct TossRun;

// Error state of a netmail message that could not be written.
inline constexpr uint16_t kErrorNetmailWrite = 6;

TossOutcome tossNetmail(TossRun& toss, MessageRecord& message);
