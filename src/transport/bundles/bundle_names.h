#pragma once
// Names of outgoing mail bundles: an 8-character base, a dot, the day code of the weekday
// and one sequence character ("0000FFFC.MO0").
#include <cstdint>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

// Two letters of weekday 0 (Sunday) .. 6 (Saturday) from "SUMOTUWETHFRSA".
std::string_view bundleDayCode(int weekDay);

// "%04hX%04hX" of the net and node differences (origin minus destination, modulo 65536).
std::string arcmailBaseName(const FtnAddress& origin, const FtnAddress& destination);
// "%08X" of crc32Upper over "zone:net/node.point" mixed with the main address.
std::string crcBaseName(const FtnAddress& destination, const FtnAddress& mainAddress);

struct BundleNameRule {
    FtnAddress mainAddress;     // AKA entry 0
    bool neverArcmail = false;  // "Never use ARCmail"
    bool outOfZone = false;     // "Out-of-zone": ARCmail names also for other zones
    bool stoneAge = false;      // the node's capability is "Stone Age"
};
// The ARCmail name when both ends are nodes and the rule allows it, else the CRC name.
std::string bundleBaseName(const FtnAddress& origin, const FtnAddress& destination, const BundleNameRule& rule);

// The character below '0' that stands for "no bundle of this name yet".
inline constexpr char kNoSequence = '/';
// '9', or 'Z' with extended bundle names.
char lastSequenceChar(bool extendedNames);
// The character after the highest one in use; the last one stays (it is then extended or
// replaced). 'T' is never used with extended names.
char nextSequenceChar(char highest, bool extendedNames);
