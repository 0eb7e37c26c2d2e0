/*
 * Decides whether a node has gone idle or has too much mail waiting, and if so switches it off and
 * tells both sides. applyAutoPassive drives the rest: autoPassiveRuleFor picks the rule from the
 * entry's stamps, settings and bundle total, the two compose functions fill the same MessageRecord
 * one after the other, and a NoticeWriter sends each result. The bundle totals and time stamps
 * must be up to date before the call, since nothing is recomputed here. The entry changes only in
 * memory; writing it to disk is left to the caller.
 */
#include "tosser/nodes/auto_passive.h"

#include "msgbase/msg/netmail_dir.h"

#include <string>

#include "common/message/message_record.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/config_record.h"
#include "config/run_context.h"

namespace {

// 24 * 60 * 60, as refTime and startTime are compared in seconds.
constexpr int64_t kSecondsPerDay = 86400;

// The setting counts in units of 100 kb.
unsigned sizeLimitKb(const NodeRecord& record) { return unsigned{record.autoPassiveSizeKb} * 100; }

// Rounds down to whole kb, so a total less than 1 kb over the limit does not count as over it.
unsigned long long bundleTotalKb(const NodeEntry& entry) { return entry.bundleTotal / 1024; }

// Sets what both notices share. The clear lets one record serve for several notices; toName,
// destination and text are left for the caller to fill.
void prepareNotice(MessageRecord& message, const ConfigRecord& config) {
    message.clear();
    message.fromName.set("Tolvo AutoPassive");
    message.subject.set("Status of system changed to Passive");
    message.attribute = kAttrPrivate;
    message.origin = config.akaList[0].address;
}

}  // namespace

AutoPassiveRule autoPassiveRuleFor(const NodeEntry& entry, int64_t startTime) {
    const NodeRecord& r = entry.record;
    // This gate stands before both rules: an entry already passive, or one whose two stamps
    // differ, is left alone however large its bundles are.
    if (!(r.options & kNodeActive) || r.refTime != r.lastNewBundle) return AutoPassiveRule::none;
    // A setting of 0 turns the rule off. With a setting of 5 the limit is 500 kb: 512000 waiting
    // bytes are exactly 500 kb and pass, 513024 bytes are 501 kb and fire.
    if (r.autoPassiveSizeKb != 0 && sizeLimitKb(r) < bundleTotalKb(entry)) return AutoPassiveRule::bundleSize;
    // Needs both a day count and a nonzero refTime; without the latter an entry with no stamp
    // would look idle since 1970. With 30 days the rule fires once 2592000 seconds have passed,
    // that second included. A refTime later than startTime gives a negative difference and does
    // not fire.
    if (r.autoPassiveDays != 0 && r.refTime != 0 &&
        startTime - int64_t{r.refTime} >= int64_t{r.autoPassiveDays} * kSecondsPerDay)
        return AutoPassiveRule::noTraffic;
    return AutoPassiveRule::none;
}

// Addressed from the first AKA to itself. Any rule other than bundleSize gets the no-traffic text,
// so call it only after a rule has fired.
void composeSysopNotice(MessageRecord& message, const NodeEntry& entry, AutoPassiveRule rule,
                        const ConfigRecord& config) {
    const NodeRecord& r = entry.record;
    prepareNotice(message, config);
    message.toName.set(fieldText(config.sysopName));
    message.destination = config.akaList[0].address;
    const std::string address = formatAddress(r.node);
    // The copy provides the terminating zero that %s needs, which a view does not promise.
    const std::string sysop(r.sysopName.view());
    const std::string tearLine = tearLineText();
    if (rule == AutoPassiveRule::bundleSize)
        message.setText(
            stringPrintf("The status of system %s (SysOp %s) has been changed to Passive because the maximum "
                         "total bundle size of %u kb was exceed. The current total bundle size is %llu kb.\r\r%s",
                         address.c_str(), sysop.c_str(), sizeLimitKb(r), bundleTotalKb(entry), tearLine.c_str()));
    else
        message.setText(
            stringPrintf("The status of system %s (SysOp %s) has been changed to Passive because no mail was "
                         "received from, or send to that system for at least %u days.\r\r%s",
                         address.c_str(), sysop.c_str(), unsigned{r.autoPassiveDays}, tearLine.c_str()));
}

// Goes to the node's own address. The doubled percent sign in the formats comes out as one, so the
// reader sees %ACTIVE.
void composeNodeNotice(MessageRecord& message, const NodeEntry& entry, AutoPassiveRule rule,
                       const ConfigRecord& config) {
    const NodeRecord& r = entry.record;
    prepareNotice(message, config);
    message.toName.set(r.sysopName.view());
    message.destination = r.node;
    const std::string address = formatAddress(r.node);
    const std::string tearLine = tearLineText();
    if (rule == AutoPassiveRule::bundleSize)
        message.setText(
            stringPrintf("The status of your system %s has been changed to Passive because the maximum total "
                         "bundle size of %u kb was exceed. The current total bundle size is %llu kb.\r\r"
                         "You can reactivate your system by sending a message containing %%ACTIVE to "
                         "Tolvo.\r\r%s",
                         address.c_str(), sizeLimitKb(r), bundleTotalKb(entry), tearLine.c_str()));
    else
        message.setText(
            stringPrintf("The status of your system %s has been changed to Passive because you didn't receive "
                         "or send any mail for at least %u days.\r\r"
                         "You can reactivate your system by sending a message containing %%ACTIVE to "
                         "Tolvo.\r\r%s",
                         address.c_str(), unsigned{r.autoPassiveDays}, tearLine.c_str()));
}

// The writer holds a reference, so netmail must outlive it. Each call takes a fresh MSGID serial,
// and a negative result of writeLocalMsg becomes false.
NoticeWriter netmailNoticeWriter(NetmailDirectory& netmail) {
    return [&netmail](MessageRecord& message) {
        RunContext& run = netmail.run;
        return writeLocalMsg(netmail, message, MsgTarget::netmail, MsgWriteMode::final, run.newMsgIdSerial()) >= 0;
    };
}

AutoPassiveRule applyAutoPassive(NodeEntry& entry, const ConfigRecord& config, int64_t startTime,
                                 MessageRecord& message, const NoticeWriter& writeNotice) {
    const AutoPassiveRule rule = autoPassiveRuleFor(entry, startTime);
    if (rule == AutoPassiveRule::none) return rule;
    // Each notice is written before the next is composed, because the second compose clears the
    // shared message.
    composeSysopNotice(message, entry, rule, config);
    writeNotice(message);
    composeNodeNotice(message, entry, rule, config);
    writeNotice(message);
    // Cleared whatever writeNotice returned. From then on autoPassiveRuleFor gives none for this
    // entry, so the notices are not repeated until Active is set again. The cast is needed because
    // the & is computed as int.
    entry.record.options = static_cast<uint16_t>(entry.record.options & ~kNodeActive);
    return rule;
}
