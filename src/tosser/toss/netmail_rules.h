#pragma once
// The decisions the toss takes for one netmail message, apart from writing it: for whom it is, routing to our
// points, SysOp names and the attributes it is stored with.
#include <cstdint>
#include <span>
#include <string_view>

#include "common/address/ftn_address.h"
#include "tosser/areamgr/areamgr_names.h"
#include "tosser/ping/ping_answer.h"
#include "transport/packets/packet_reader.h"

struct ConfigRecord;
struct MessageRecord;
struct NodeRecord;

// Attributes a received netmail keeps: Private, FileAttached and the receipt requests.
inline constexpr uint16_t kNetmailKeptAttributes = 0x7011;

// "SysOp" or the configured SysOp name, any case.
[[nodiscard]] bool isSysopName(const ConfigRecord& cfg, std::string_view name);
// A line beginning with "%NOTE" (any case).
[[nodiscard]] bool hasNoteLine(std::string_view text);

enum class TransitKind { localSecure, inTransit };

// Marks a message that is not for us: Local + KillSent when it came in a trusted packet from one of our own
// addresses, else InTransit + KillSent. A destination that is a point of ours and whose node takes no type 2+
// packets gets its point kludges in the fakenet form.
TransitKind markInTransit(MessageRecord& message, PacketTrust packetTrust, std::span<const AkaEntry> akas,
                          const NodeRecord* destinationNode);

// A file attach in transit whose subject holds a wildcard: stored read-only with "\x01FLAGS LOK\r" in front.
[[nodiscard]] bool isLockedTransitAttach(const MessageRecord& message);
