#pragma once
// Making idle or overloaded links passive at the end of a run, with a netmail to the SysOp and one to the node.
#include <cstdint>
#include <functional>

#include "tosser/nodes/node_table.h"

struct NetmailDirectory;
struct ConfigRecord;
struct MessageRecord;
struct RunContext;

enum class AutoPassiveRule {
    none,
    bundleSize,  // more bundle data waiting than the node's limit
    noTraffic,   // no bundle for the node's number of days
};

// The rule that makes the entry passive at startTime. Only Active entries whose refTime equals their
// lastNewBundle are examined; the size rule goes first.
AutoPassiveRule autoPassiveRuleFor(const NodeEntry& entry, int64_t startTime);

// The notices for an entry a rule fired for; message is cleared first.
void composeSysopNotice(MessageRecord& message, const NodeEntry& entry, AutoPassiveRule rule,
                        const ConfigRecord& config);
void composeNodeNotice(MessageRecord& message, const NodeEntry& entry, AutoPassiveRule rule,
                       const ConfigRecord& config);

// Writes one composed notice; false when it could not be written.
using NoticeWriter = std::function<bool(MessageRecord&)>;
// The run's writer: the netmail directory, final name.
NoticeWriter netmailNoticeWriter(NetmailDirectory& netmail);

// Applies the rules to the entry: on a hit both notices are composed in message and written, and Active is
// cleared. Returns the rule.
AutoPassiveRule applyAutoPassive(NodeEntry& entry, const ConfigRecord& config, int64_t startTime,
                                 MessageRecord& message, const NoticeWriter& writeNotice);
