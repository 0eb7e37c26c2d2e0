#pragma once
#include <span>

#include "common/address/ftn_address.h"

struct MessageRecord;
struct NodeRecord;

// Netmail for a point of this system whose node record has "Route point": the first such record (table order) with
// the destination's zone, net and node and the message's to-name as its SysOp gets the message: the destination point
// becomes its point and a TOPT line goes in front of the text. True when a point took it.
[[nodiscard]] bool routeToOwnPoint(MessageRecord& message, std::span<const NodeRecord* const> routePoints,
                                   std::span<const AkaEntry> akas);
