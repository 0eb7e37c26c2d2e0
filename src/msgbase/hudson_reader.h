#pragma once
// Reading messages back from the base opened by hudsonOpenWrite (Scan, the bad-board re-toss), and marking
// exported ones.
#include <cstdint>

struct MessageRecord;

enum HudsonReadMode {
    kHudsonReadOutgoing = 0,  // only local mail not yet exported
    kHudsonReadAny = 1,       // rescan
    kHudsonReadRetoss = 2,    // bad-board re-toss
};

// Reads header record n and its text into message. Returns the board, -1 when the message is to be skipped,
// 0 at the end of the file or on a read error.
int hudsonReadRecord(uint32_t n, MessageRecord& message, int mode);

// Updates the header hudsonReadRecord read last after its export (message as exported, with its SEEN-BY and
// PATH lines). Non-zero on failure.
int hudsonMarkSent(const MessageRecord& message);
