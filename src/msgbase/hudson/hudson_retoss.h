#pragma once
// Toss /B: the messages of the bad board are tossed again, each by the toss of the caller.
#include <cstdint>
#include <functional>

#include "common/address/ftn_address.h"

class HudsonBase;
struct MessageRecord;

// One message taken from the bad board, with the addresses Toss noted when it put it there.
struct BadBoardMessage {
    MessageRecord& message;
    int16_t msgNum;
    FtnAddress source;       // "\x01TOLVO SRC: ", 0:0/0.0 when absent
    FtnAddress destination;  // "\x01TOLVO DEST: "
};

enum class RetossResult {
    Keep,    // stays on the bad board (unknown area, security violation)
    Moved,   // written to its area, to the duplicate board or dropped for a pass-through area
    Failed,  // a write failed: the re-toss ends
};

struct RetossHandlers {
    // Tosses the message (security, duplicate check, export, writing with hudsonWriteMessage or to JAM).
    std::function<RetossResult(BadBoardMessage&)> toss;
    // Closes the outbound packets written for the message; false when that failed.
    std::function<bool()> closeOutbound;
};

// Removes the "\x01TOLVO BAD", "\x01TOLVO SRC:" and "\x01TOLVO DEST:" lines.
void removeBadBoardKludges(MessageRecord& message);

// Runs over the bad board of the base opened by hudsonOpenWrite with real names. A moved message is deleted from
// the bad board only after its new copy has been committed. Returns the number of messages moved, -1 when the
// re-toss ended on a failure.
[[nodiscard]] int retossBadBoard(HudsonBase& base, MessageRecord& message, const RetossHandlers& handlers);
