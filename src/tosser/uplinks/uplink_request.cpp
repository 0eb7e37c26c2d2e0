/*
 * Addresses a netmail to an uplink's area manager and leaves the text to the caller.
 */
#include "tosser/uplinks/uplink_request.h"

#include "common/address/aka_lookup.h"
#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "config/config_record.h"

void setUplinkRequestHeader(MessageRecord& message, const ConfigRecord& cfg, const UplinkEntry& uplink) {
    message.fromName.set(fieldText(cfg.sysopName));
    message.toName.set(fieldText(uplink.areaFixProg));
    message.subject.set(fieldText(uplink.areaFixPwd));
    message.origin = akaAddress(cfg.akaList, uplink.originAka, AkaFallBack::mainAddress);
    message.destination = uplink.uplink;
    // Kill/sent has the netmail deleted after sending, so the password in its subject does not
    // stay behind.
    message.attribute = kAttrPrivate | kAttrKillSent;
}
