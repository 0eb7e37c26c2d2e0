#pragma once
#include <span>

#include "common/address/ftn_address.h"

struct MessageRecord;

// Inbound netmail: zones from the main address, then MSGID, then INTL (each side only when
// its net and node agree), then pointsFromKludges.
void zonesFromKludges(MessageRecord& message, std::span<const AkaEntry> akas);

// Takes FMPT and TOPT into the points, resolves fakenet addresses of both sides and writes
// FMPT / TOPT lines back at the front for the points that remain (TOPT first).
void pointsFromKludges(MessageRecord& message, std::span<const AkaEntry> akas);

// Reads FMPT and TOPT into the points and turns point addresses of own nodes into their
// fakenet form; a point line is removed only when its side was converted.
void pointsToFakenet(MessageRecord& message, std::span<const AkaEntry> akas);
