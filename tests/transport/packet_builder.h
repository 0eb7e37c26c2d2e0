#pragma once
// Packet bytes for tests: a header of any variant and packed messages, built field by field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/address/ftn_address.h"
#include "transport/packets/packet_header.h"

struct PackedMessageSample {
    uint16_t origNode = 1, destNode = 2, origNet = 280, destNet = 280;
    uint16_t attribute = 0, cost = 0;
    std::string date = "05 Mar 24  13:07:09";
    std::string to = "Ann Reader";
    std::string from = "Joe Sender";
    std::string subject = "Hello";
    std::string text = "Line one\rLine two\r";
};

inline void appendWord(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline std::string packedMessage(const PackedMessageSample& m) {
    std::string out;
    for (uint16_t w : {uint16_t{2}, m.origNode, m.destNode, m.origNet, m.destNet, m.attribute, m.cost})
        appendWord(out, w);
    for (const std::string* s : {&m.date, &m.to, &m.from, &m.subject, &m.text}) {
        out += *s;
        out.push_back('\0');
    }
    return out;
}

inline std::string headerBytes(const PacketHeader& header) {
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// A type 2+ header as well-behaved writers make it.
inline PacketHeader type2PlusHeader(const FtnAddress& from, const FtnAddress& to, const char* password = "") {
    PacketHeader h{};
    h.origNode = from.node;
    h.destNode = to.node;
    h.year = 2024;
    h.month = 2;
    h.day = 5;
    h.hour = 13;
    h.packetType = 2;
    h.origNet = from.point != 0 ? 0xFFFF : from.net;
    h.auxNet = from.point != 0 ? from.net : 0;
    h.destNet = to.net;
    h.productCodeLow = 0xFE;
    h.revisionMajor = 2;
    h.revisionMinor = 1;
    // The password field is 8 bytes with no terminator when full.
    std::memcpy(h.password, password, std::min(std::strlen(password), sizeof h.password));
    h.qOrigZone = h.origZone = from.zone;
    h.qDestZone = h.destZone = to.zone;
    h.origPoint = from.point;
    h.destPoint = to.point;
    h.capabilityWord = 0x0001;
    h.capabilityCopy = 0x0100;
    return h;
}

// A plain type 2 header: net/node only.
inline PacketHeader type2Header(const FtnAddress& from, const FtnAddress& to, const char* password = "") {
    PacketHeader h{};
    h.origNode = from.node;
    h.destNode = to.node;
    h.origNet = from.net;
    h.destNet = to.net;
    h.year = 2024;
    h.packetType = 2;
    h.productCodeLow = 0x01;
    // The password field is 8 bytes with no terminator when full.
    std::memcpy(h.password, password, std::min(std::strlen(password), sizeof h.password));
    return h;
}

// Type 2.2: points where type 2 has the date.
inline PacketHeader type22Header(const FtnAddress& from, const FtnAddress& to) {
    PacketHeader h{};
    h.origNode = from.node;
    h.destNode = to.node;
    h.year = from.point;
    h.month = to.point;
    h.baud = 2;
    h.packetType = 2;
    h.origNet = from.net;
    h.destNet = to.net;
    h.qOrigZone = from.zone;
    h.qDestZone = to.zone;
    return h;
}
