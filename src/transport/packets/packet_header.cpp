/*
 * Turns the raw header of a packet into addresses, capability and product code, and finds the own
 * AKA that its destination names. The variant is settled first, because it decides which fields
 * hold the zones and points. The same variant then has to go into packetAka with the decoded
 * destination, since plain type 2 leaves zone and point at 0 and they cannot be compared. No state
 * is kept between calls.
 */
#include "transport/packets/packet_header.h"

#include <algorithm>

namespace {

constexpr uint16_t swapBytes(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

// FrontDoor, D'Bridge, TosScan and XRS.
constexpr uint8_t kLooseType2PlusProducts[] = {0x0C, 0x1A, 0x3F, 0x45};

bool isLooseType2PlusProduct(uint8_t code) {
    return std::find(std::begin(kLooseType2PlusProducts), std::end(kLooseType2PlusProducts), code) !=
           std::end(kLooseType2PlusProducts);
}

// An AKA without a point also takes every point below its node: an entry with point 0 accepts
// destination point 7, while an entry with point 5 accepts only 5.
bool samePointOrNode(const FtnAddress& entry, const FtnAddress& destination) {
    return entry.point == destination.point || entry.point == 0;
}

// The destination is the fakenet form of the entry (a point of ours seen as a node).
bool isFakenetOf(const AkaEntry& entry, const FtnAddress& destination) {
    return entry.fakenet != 0 && destination.net == entry.fakenet && destination.node == entry.address.point;
}

// The zone is not compared for a fakenet form: an entry with point 5 and fakenet 30000 matches
// 30000/5 whatever zone the packet gives, though type 2+ also requires destination point 0.
bool akaMatches(const AkaEntry& entry, PacketVariant variant, const FtnAddress& d) {
    const FtnAddress& a = entry.address;
    switch (variant) {
        case PacketVariant::type2Plus:
            return (a.zone == d.zone && compareNetNode(a, d) == 0 && samePointOrNode(a, d)) ||
                   (isFakenetOf(entry, d) && d.point == 0);
        case PacketVariant::type22: return a.zone == d.zone && compareNetNode(a, d) == 0 && samePointOrNode(a, d);
        case PacketVariant::type2: return compareNetNode(a, d) == 0 || isFakenetOf(entry, d);
    }
    return false;
}

}  // namespace

PacketAddressing decodePacketHeader(const PacketHeader& h) {
    PacketAddressing r;
    const uint16_t word = h.capabilityWord;
    const uint16_t copy = swapBytes(h.capabilityCopy);
    // Bit 15 is left out of the comparison. Word 0x0001 and copy 0x0100 match, since the copy
    // swaps back to 0x0001. Two zero words match as well, which is why bit 0 is tested separately.
    const bool copyMatches = (word & 0x7FFF) == (copy & 0x7FFF);
    if (copyMatches && (word & 1)) {
        r.variant = PacketVariant::type2Plus;
        r.capability = word & 0x7FFF;
    } else if (isLooseType2PlusProduct(h.productCodeLow)) {
        r.variant = PacketVariant::type2Plus;
        // When the copy disagrees the word is not relied on: the addresses are still read as type
        // 2+, but the capability stays 0.
        r.capability = copyMatches ? (word & 0x7FFF) : 0;
    } else if (h.baud == 2 && h.packetType == 2) {
        r.variant = PacketVariant::type22;
        r.capability = kCapabilityType22;
    }

    r.productCode = h.productCodeLow;
    switch (r.variant) {
        case PacketVariant::type2Plus:
            r.origin = {h.origZone, h.origNet, h.origNode, h.origPoint};
            if (r.origin.point != 0 && r.origin.net == 0xFFFF) r.origin.net = h.auxNet;
            r.destination = {h.destZone, h.destNet, h.destNode, h.destPoint};
            r.productCode = static_cast<uint16_t>(h.productCodeHigh << 8 | h.productCodeLow);
            r.revision[0] = h.revisionMajor;
            r.revision[1] = h.revisionMinor;
            break;
        case PacketVariant::type22:
            // The date fields carry the points in this variant.
            r.origin = {h.qOrigZone, h.origNet, h.origNode, h.year};
            r.destination = {h.qDestZone, h.destNet, h.destNode, h.month};
            break;
        case PacketVariant::type2:
            r.origin = {0, h.origNet, h.origNode, 0};
            r.destination = {0, h.destNet, h.destNode, 0};
            break;
    }
    return r;
}

// The first match wins, so the order of the list decides when several AKAs fit, which happens
// easily with type 2, where zones are not compared. Entries with zone 0 are passed over.
int packetAka(std::span<const AkaEntry> akas, PacketVariant variant, const FtnAddress& destination) {
    for (size_t i = 0; i < akas.size(); ++i)
        if (akas[i].address.zone != 0 && akaMatches(akas[i], variant, destination)) return static_cast<int>(i);
    return -1;
}
