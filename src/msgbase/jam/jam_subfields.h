#pragma once
// Conversion between a message text with kludge, SEEN-BY and PATH lines and the JAM form:
// a body text plus subfields.
#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/jam/jam_records.h"

struct MessageRecord;

struct JamSubfieldBuild {
    std::string subfields;  // stored right behind the message header; at most 8191 bytes
    std::string text;       // the body left for .jdt
    uint32_t msgIdCrc = kJamNoCrc;
    uint32_t replyCrc = kJamNoCrc;
};

// Names and subject of the message plus the lines taken out of its text, in the writer's
// fixed order. A subfield that would take the total past 8191 bytes is dropped; its line
// is still removed from the text.
JamSubfieldBuild jamBuildSubfields(const MessageRecord& message);

// Puts names, subject and addresses of the subfields into the message and makes its text
// the stored body with the kludge lines restored: at the top in reverse subfield order,
// SEEN-BY and PATH lines at the end. Subfields longer than 1023 bytes or reaching past the
// area are skipped.
void jamRestoreSubfields(std::string_view subfields, std::string_view body, MessageRecord& message);
