/*
 * Moves zone and point information between the kludge lines of a message and its origin and
 * destination fields. Inbound, the zones are settled first, then the points are taken from the
 * text, fakenet addresses are resolved and the point lines are rebuilt from the result. The other
 * direction reads the points first and drops a line once its side carries the point in fakenet
 * form. Net and node must already be set, since INTL and fakenet matching compare them.
 */
#include "common/message/kludge_addressing.h"

#include <optional>
#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/text/number_scan.h"

namespace {
// Split in two because F is a hex digit: in one literal the escape would run on and swallow it.
// The T of TOPT ends the escape by itself.
constexpr std::string_view kFmpt =
    "\x01"
    "FMPT";
constexpr std::string_view kTopt = "\x01TOPT";

std::optional<ParsedAddress> readAddress(std::string_view value) {
    return parseAddressPrefix(value, PointRule::optional);
}

// The INTL address on one side sets the zone when it has one and names the same net/node.
void zoneFromIntl(const std::optional<ParsedAddress>& parsed, FtnAddress& side) {
    if (parsed && parsed->address.zone != 0 && compareNetNode(parsed->address, side) == 0)
        side.zone = parsed->address.zone;
}

// A missing or unreadable value leaves the point as it was.
void readPoint(std::optional<std::string_view> value, uint16_t& point) {
    if (!value) return;
    size_t pos = 0;
    if (auto number = scanU16(*value, pos)) point = *number;
}
}  // namespace

void zonesFromKludges(MessageRecord& message, std::span<const AkaEntry> akas) {
    uint16_t mainZone = akas.empty() ? 0 : akas[0].address.zone;
    // The weakest source comes first, so each later one can overwrite it; with an empty table both
    // zones start at 0.
    message.origin.zone = message.destination.zone = mainZone;

    if (auto msgId = kludgeValue(message.text, "\x01MSGID: "))
        if (auto parsed = readAddress(*msgId)) message.origin.zone = message.destination.zone = parsed->address.zone;

    if (auto intl = kludgeValue(message.text, "\x01INTL ")) {
        auto first = readAddress(*intl);
        zoneFromIntl(first, message.destination);
        // INTL names the destination first. In "2:5020/1 2:280/5" the first address is 8
        // characters long, the blank is found at 8 and the origin is read from 9.
        size_t blank = intl->find(' ', first ? first->length : 0);
        if (blank != std::string_view::npos) zoneFromIntl(readAddress(intl->substr(blank + 1)), message.origin);
    }
    pointsFromKludges(message, akas);
}

void pointsFromKludges(MessageRecord& message, std::span<const AkaEntry> akas) {
    readPoint(takeKludge(message.text, kFmpt), message.origin.point);
    readPoint(takeKludge(message.text, kTopt), message.destination.point);
    // fromFakenet ignores an address that has a point, so a point read from FMPT or TOPT takes
    // precedence over fakenet.
    fromFakenet(akas, message.origin);
    fromFakenet(akas, message.destination);
    // Both lines go in at position 0, so the one added last, TOPT, ends up in front.
    if (message.origin.point != 0) addKludge(message.text, 0, "FMPT", std::to_string(message.origin.point));
    if (message.destination.point != 0) addKludge(message.text, 0, "TOPT", std::to_string(message.destination.point));
}

void pointsToFakenet(MessageRecord& message, std::span<const AkaEntry> akas) {
    readPoint(kludgeValue(message.text, kFmpt), message.origin.point);
    readPoint(kludgeValue(message.text, kTopt), message.destination.point);
    if (toFakenet(akas, message.origin) >= 0) takeKludge(message.text, kFmpt);
    if (toFakenet(akas, message.destination) >= 0) takeKludge(message.text, kTopt);
}
