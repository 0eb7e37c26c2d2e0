/*
 * Builds blank JAM headers and checks signatures; zeroing the whole record first leaves no stray
 * memory in reserved fields that are later stored with it.
 */
#include "msgbase/jam/jam_records.h"

#include <cstring>

JamBaseHeader jamNewBaseHeader() {
    JamBaseHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.signature, kJamSignature, sizeof header.signature);
    header.passwordCrc = kJamNoCrc;
    header.baseMsgNum = 1;
    return header;
}

JamMessageHeader jamNewMessageHeader() {
    JamMessageHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.signature, kJamSignature, sizeof header.signature);
    header.revision = 1;
    header.msgIdCrc = kJamNoCrc;
    header.replyCrc = kJamNoCrc;
    header.passwordCrc = kJamNoCrc;
    return header;
}

// All four bytes are compared, so "JAM" without the zero byte after it fails.
bool jamHasSignature(const uint8_t (&signature)[4]) {
    return std::memcmp(signature, kJamSignature, sizeof kJamSignature) == 0;
}
