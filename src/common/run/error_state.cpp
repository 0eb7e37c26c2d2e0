/*
 * Maps a disk error state to the text that is logged for it. The state none and values outside the
 * enumeration leave the switch and share the closing text.
 */
#include "common/run/error_state.h"

const char* errorStateText(ErrorState state) {
    switch (state) {
        case ErrorState::fileValidate: return "File validate error";
        case ErrorState::echoPacketWrite: return "Echo PKT write error";
        case ErrorState::closePacketWrite: return "Close PKT write error";
        case ErrorState::scanHandling: return "Scan handling error";
        case ErrorState::netmailWrite: return "Net message write error";
        case ErrorState::hudsonEchoWrite: return "Hudson echo write error";
        case ErrorState::hudsonBadWrite: return "Hudson bad message write error";
        case ErrorState::hudsonDupWrite: return "Hudson dup message write error";
        case ErrorState::jamEchoWrite: return "JAM echo write error";
        case ErrorState::internalOverflow: return "Internal overflow control error";
        // Without a default label, compilers can warn when a new enumerator has no case here.
        case ErrorState::none: break;
    }
    return "Unknown disk error";
}
