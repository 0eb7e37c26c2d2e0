/*
 * Answers questions about a netmail's names, text and attributes, and marks mail that is passed
 * on. The marking must come before the locked-attach test, which reads the InTransit bit it sets.
 */
#include "tosser/toss/netmail_rules.h"

#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "config/config_record.h"
#include "config/records/node_record.h"

bool isSysopName(const ConfigRecord& cfg, std::string_view name) {
    return compareNoCase(name, "SysOp") == 0 || (!name.empty() && compareNoCase(name, fieldText(cfg.sysopName)) == 0);
}

bool hasNoteLine(std::string_view text) { return findLineNoCase(text, "%NOTE") != std::string_view::npos; }

TransitKind markInTransit(MessageRecord& message, PacketTrust packetTrust, std::span<const AkaEntry> akas,
                          const NodeRecord* destinationNode) {
    TransitKind kind = TransitKind::inTransit;
    // A trusted packet alone is not enough: the origin must also match one of our addresses. Bits
    // are only added here, so the caller clears unwanted ones first.
    if (packetTrust == PacketTrust::trusted && findAkaNoZone(akas, message.origin) >= 0) {
        kind = TransitKind::localSecure;
        message.attribute |= kAttrLocal | kAttrKillSent;
    } else {
        message.attribute |= kAttrInTransit | kAttrKillSent;
    }
    // An unknown destination node (null) counts as not type 2+.
    const bool type2Plus = destinationNode && destinationNode->capability == kNodeType2Plus;
    if (!type2Plus && isOwnPoint(akas, message.destination)) pointsToFakenet(message, akas);
    return kind;
}

bool isLockedTransitAttach(const MessageRecord& message) {
    constexpr uint16_t both = kAttrFileAttached | kAttrInTransit;
    const std::string_view subject = message.subject.view();
    // Both bits are needed, so an attach marked Local without InTransit is not locked. With both,
    // "*.zip" qualifies and "a.zip" does not.
    return (message.attribute & both) == both && subject.find_first_of("*?") != std::string_view::npos;
}
