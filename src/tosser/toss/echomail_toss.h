#pragma once
// One echomail message of a known area: security, age and duplicate tests, forwarding to the area's other links,
// and storing in the area's JAM or Hudson base.
#include "tosser/toss/toss_outcome.h"

struct AreaEntry;
struct MessageRecord;
struct TossRun;

// Error states of failed writes.
inline constexpr uint16_t kErrorEchoPacketWrite = 3;
inline constexpr uint16_t kErrorHudsonEchoWrite = 16;
inline constexpr uint16_t kErrorHudsonDupWrite = 18;
inline constexpr uint16_t kErrorJamWrite = 32;

TossOutcome tossEchomail(TossRun& toss, MessageRecord& message, AreaEntry& area);
