#pragma once
#include "common/run/error_state.h"
// Messages that cannot be placed go to the bad board of the Hudson base, with the addresses of their packet and
// the reason, so that a later "Toss /B" can read them back.
#include <cstdint>
#include <string_view>

#include "common/address/ftn_address.h"

class HudsonBase;
struct MessageRecord;
struct RunState;

// Adds the TOLVO SRC / DEST (and, with a reason, TOLVO BAD) lines after the first line of the text.
// localTime is "YYYY-MM-DD hh:mm:ss".
void addBadMessageKludges(MessageRecord& message, const FtnAddress& source, const FtnAddress& destination,
                          std::string_view reason, std::string_view localTime);

// Stores the message on badBoard with its SEEN-BY kept and counts it; a failed write sets error state 17.
// Returns the error state it set, none when stored.
[[nodiscard]] ErrorState storeBadMessage(HudsonBase& hudson, RunState& state, MessageRecord& message,
                                         std::string_view reason, const FtnAddress& source,
                                         const FtnAddress& destination, uint16_t badBoard);
