#pragma once
// A stand-in for the node table: entries by address, handed to the packet reader as its lookup.
#include <vector>

#include "config/records/node_record.h"
#include "transport/packets/packet_reader.h"

struct TestNodes {
    std::vector<NodeRecord> entries;

    // The reference is valid until the next add.
    NodeRecord& add(const FtnAddress& address, const char* packetPassword, uint16_t options = 0) {
        NodeRecord node{};
        node.node = address;
        node.packetPwd.set(packetPassword);
        node.options = options;
        entries.push_back(node);
        return entries.back();
    }
    NodeLookup lookup() {
        return [this](const FtnAddress& address) -> NodeRecord* {
            for (NodeRecord& n : entries)
                if (n.node == address) return &n;
            return nullptr;
        };
    }
};
