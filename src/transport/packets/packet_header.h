#pragma once
// The 58-byte header at the start of every packet, and what its three variants say.
// Field names follow the type 2+ layout, which is also what outgoing packets use; the
// other variants give some of the same bytes other meanings (see decodePacketHeader).
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/address/ftn_address.h"

inline constexpr size_t kPacketHeaderSize = 58;

#pragma pack(push, 1)
struct PacketHeader {
    uint16_t origNode;
    uint16_t destNode;
    uint16_t year;   // type 2.2: origPoint
    uint16_t month;  // 0-11; type 2.2: destPoint
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t baud;  // type 2.2: subVersion (2)
    uint16_t packetType;
    uint16_t origNet;  // 0xFFFF from a point, whose net is in auxNet
    uint16_t destNet;
    uint8_t productCodeLow;
    uint8_t revisionMajor;
    char password[8];         // not necessarily NUL-terminated
    uint16_t qOrigZone;       // type 2.2: origZone
    uint16_t qDestZone;       // type 2.2: destZone
    uint16_t auxNet;          // type 2.2: start of origDomain
    uint16_t capabilityCopy;  // the capability word with its bytes swapped
    uint8_t productCodeHigh;
    uint8_t revisionMinor;
    uint16_t capabilityWord;  // bit 0: type 2+
    uint16_t origZone;        // type 2.2: start of destDomain
    uint16_t destZone;
    uint16_t origPoint;
    uint16_t destPoint;
    uint8_t productData[4];
};
#pragma pack(pop)

static_assert(sizeof(PacketHeader) == kPacketHeaderSize);
static_assert(offsetof(PacketHeader, baud) == 16);
static_assert(offsetof(PacketHeader, origNet) == 20);
static_assert(offsetof(PacketHeader, productCodeLow) == 24);
static_assert(offsetof(PacketHeader, password) == 26);
static_assert(offsetof(PacketHeader, qOrigZone) == 34);
static_assert(offsetof(PacketHeader, auxNet) == 38);
static_assert(offsetof(PacketHeader, capabilityCopy) == 40);
static_assert(offsetof(PacketHeader, productCodeHigh) == 42);
static_assert(offsetof(PacketHeader, capabilityWord) == 44);
static_assert(offsetof(PacketHeader, origZone) == 46);
static_assert(offsetof(PacketHeader, origPoint) == 50);
static_assert(offsetof(PacketHeader, productData) == 54);

enum class PacketVariant { type2, type2Plus, type22 };

// Capability of a type 2.2 packet.
inline constexpr uint16_t kCapabilityType22 = 0xFFFF;

struct PacketAddressing {
    PacketVariant variant = PacketVariant::type2;
    FtnAddress origin;  // before any fakenet conversion
    FtnAddress destination;
    uint16_t capability = 0;
    uint16_t productCode = 0;
    uint8_t revision[2] = {};  // type 2+ only
};

// Recognises the variant and takes the addresses, capability and product from its fields.
// Some old programs write a type 2+ header with a broken capability copy; they are known by
// their product code and read as type 2+ anyway.
PacketAddressing decodePacketHeader(const PacketHeader& header);

// Index of the own AKA the destination names, by the rules of the variant (a point of
// ours may be addressed by its fakenet form); -1 when none matches.
[[nodiscard]] int packetAka(std::span<const AkaEntry> akas, PacketVariant variant, const FtnAddress& destination);

#pragma pack(push, 1)
// The fixed part in front of every packed message.
struct PackedMessageHeader {
    uint16_t messageType = 2;
    uint16_t origNode = 0;
    uint16_t destNode = 0;
    uint16_t origNet = 0;
    uint16_t destNet = 0;
    uint16_t attribute = 0;
    uint16_t cost = 0;
};
#pragma pack(pop)
static_assert(sizeof(PackedMessageHeader) == 14);
