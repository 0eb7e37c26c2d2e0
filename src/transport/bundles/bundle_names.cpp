/*
 * Builds the parts of an outgoing bundle's name from the addresses, the weekday and the highest
 * sequence character in use. bundleBaseName picks one of two base forms, both eight hexadecimal
 * digits, to which the caller adds day code and sequence character.
 */
#include "transport/bundles/bundle_names.h"

#include <cstdio>

#include "common/text/crc32.h"

std::string_view bundleDayCode(int weekDay) {
    static constexpr std::string_view kDays = "SUMOTUWETHFRSA";
    if (weekDay < 0 || weekDay > 6) weekDay = 0;
    return kDays.substr(static_cast<size_t>(weekDay) * 2, 2);
}

std::string arcmailBaseName(const FtnAddress& origin, const FtnAddress& destination) {
    char text[16];
    // Node 1 to node 5 in the same net gives 0000FFFC: the cast wraps the difference -4 to 65532.
    std::snprintf(text, sizeof text, "%04hX%04hX", static_cast<unsigned short>(origin.net - destination.net),
                  static_cast<unsigned short>(origin.node - destination.node));
    return text;
}

std::string crcBaseName(const FtnAddress& destination, const FtnAddress& mainAddress) {
    char address[48];
    std::snprintf(address, sizeof address, "%hu:%hu/%hu.%hu", destination.zone,
                  static_cast<unsigned short>(destination.net + mainAddress.point),
                  static_cast<unsigned short>(destination.node - mainAddress.net),
                  static_cast<unsigned short>(destination.point + mainAddress.node));
    char text[16];
    std::snprintf(text, sizeof text, "%08X", crc32Upper(address));
    return text;
}

std::string bundleBaseName(const FtnAddress& origin, const FtnAddress& destination, const BundleNameRule& rule) {
    // A point on either side forces the CRC form, as the differences leave points out.
    const bool arcmail = origin.point == 0 && destination.point == 0 && !rule.neverArcmail &&
                         (destination.zone == rule.mainAddress.zone || rule.outOfZone || rule.stoneAge);
    return arcmail ? arcmailBaseName(origin, destination) : crcBaseName(destination, rule.mainAddress);
}

char lastSequenceChar(bool extendedNames) { return extendedNames ? 'Z' : '9'; }

char nextSequenceChar(char highest, bool extendedNames) {
    if (extendedNames) {
        // Skips 'T'; below, 'Z' stays and '9' jumps to 'A' over the characters between.
        if (highest == 'S') return 'U';
        if (highest == 'Z') return 'Z';
        if (highest == '9') return 'A';
        return static_cast<char>(highest + 1);
    }
    // '/' gives '0' for a first bundle.
    return highest < '9' ? static_cast<char>(highest + 1) : '9';
}
