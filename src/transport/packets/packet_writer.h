#pragma once
// Echomail and netmail into the links' outbound packets, in the packed-message format.
#include <cstdint>
#include <string>

#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_header.h"

struct MessageRecord;
class ExportBits;

PackedMessageHeader packedMessageHeader(const MessageRecord& message);

// "%02d %.3s %02d  %02d:%02d:%02d" of the message's date fields.
std::string packetDateText(const MessageRecord& message);

// The message to every link whose bit 0 is set, with the SEEN-BY and PATH texts the area
// and node ask for. 0, or 1 on a write failure.
[[nodiscard]] int writeEchomail(PacketOutput& out, MessageRecord& message, uint16_t areaOptions,
                                const ExportBits& exportBits);

// One netmail into the link's packet, committed at once. 0 or 1.
[[nodiscard]] int writeNetmailPacket(PacketOutput& out, MessageRecord& message, LinkEntry& link);
