#pragma once
// The run's links: one per distinct pair of export address and requested own AKA. Each link
// owns one outbound packet at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/address/ftn_address.h"
#include "config/records/node_record.h"
#include "transport/packets/outbound_packet.h"

// Requested AKA of links made for a single node: the own AKA is matched to the node.
inline constexpr int kMatchAka = -1;

struct LinkEntry {
    FtnAddress ownAddress;     // in fakenet form for a link that is not type 2+
    FtnAddress linkAddress;    // in fakenet form when the node is a point with a fakenet
    FtnAddress exportAddress;  // as written in the export entry
    uint16_t akaIndex = 0;
    int16_t requestedAka = 0;
    uint16_t fakenetUsed = 0;
    OutboundPacket packet;
    // The node's record in the node table, or the table's default entry; never null once
    // the link is made.
    NodeRecord* node = nullptr;
    bool nodeDefined = false;
    uint32_t secViolations = 0;
    uint32_t dupsReceived = 0;
    uint32_t msgsReceived = 0;
    uint32_t msgsSent = 0;

    [[nodiscard]] bool isType2Plus() const { return node->capability == kNodeType2Plus; }
    [[nodiscard]] bool isPoint() const { return linkAddress.point != 0; }
};

// Fills link for exportAddress. node is the node table's record for the address (null when
// the node is not defined, then fallback is used). Returns the number of warnings (0-2).
int initLink(LinkEntry& link, int requestedAka, const FtnAddress& exportAddress, std::span<const AkaEntry> akas,
             NodeRecord* node, NodeRecord& fallback);

class LinkTable {
public:
    LinkTable() { links_.reserve(kMaxLinkCount); }
    static constexpr size_t kMaxLinkCount = 1024;

    // Index of the link with this export address and requested AKA, or -1.
    int find(const FtnAddress& exportAddress, int requestedAka) const;
    // Appends a link (already initialised); -1 when the table is full.
    [[nodiscard]] int add(LinkEntry link);

    size_t size() const { return links_.size(); }
    LinkEntry& operator[](size_t i) { return links_[i]; }
    const LinkEntry& operator[](size_t i) const { return links_[i]; }
    std::span<LinkEntry> entries() { return links_; }
    auto begin() { return links_.begin(); }
    auto end() { return links_.end(); }
    void clear();

private:
    static uint64_t key(const FtnAddress& address);
    std::vector<LinkEntry> links_;
    // Export address -> links made for it (usually one; one per requested AKA).
    std::unordered_map<uint64_t, std::vector<uint16_t>> byAddress_;
};

// A passive node gets echomail only when it takes SysOp mail and the message is addressed
// to its SysOp; an active node gets all of it.
[[nodiscard]] bool nodeTakesEchomail(const NodeRecord& node, std::string_view toName);
