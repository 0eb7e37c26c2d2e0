#pragma once
// One echomail message of a known area: security, age and duplicate tests, forwarding to the area's other links,
// and storing in the area's JAM or Hudson base.
#include "tosser/toss/toss_outcome.h"

struct AreaEntry;
struct MessageRecord;
struct TossRun;

TossOutcome tossEchomail(TossRun& toss, MessageRecord& message, AreaEntry& area);
