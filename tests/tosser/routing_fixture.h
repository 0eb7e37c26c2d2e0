/*
 * Builds links in memory from an address alone. addLink looks for the node among those already
 * added, so call addNode first; otherwise initLink gets a null node along with the fallback
 * record.
 */
#pragma once
// A configuration with own addresses, a few nodes and a link table, for the routing and
// packet writer tests.
#include <deque>
#include <string>

#include "common/address/ftn_address.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "transport/links/link_table.h"

struct RoutingFixture {
    RoutingFixture() {
        // Tests pick one of these by its index, which addLink takes as requestedAka.
        config.akaList[0].address = {2, 5020, 999, 0};
        config.akaList[1].address = {2, 5020, 999, 1};  // a point AKA
        config.akaList[1].fakenet = 33333;
        config.akaList[2].address = {1, 100, 5, 0};
        fallback.capability = kNodeType2Plus;
        fallback.options = kNodeActive;
    }

    NodeRecord& addNode(FtnAddress address, uint8_t capability = kNodeType2Plus, uint16_t options = kNodeActive) {
        NodeRecord& node = nodes.emplace_back();
        node.node = address;
        node.capability = capability;
        node.options = options;
        return node;
    }

    NodeRecord* findNode(const FtnAddress& address) {
        for (NodeRecord& node : nodes)
            if (FtnAddress(node.node) == address) return &node;
        return nullptr;
    }

    int addLink(FtnAddress address, int requestedAka = 0) {
        LinkEntry link;
        initLink(link, requestedAka, address, config.akaList, findNode(address), fallback);
        return links.add(std::move(link));
    }

    ConfigRecord config{};
    // A deque, because adding at its end leaves earlier elements in place: references from addNode
    // and pointers from findNode stay valid.
    std::deque<NodeRecord> nodes;
    NodeRecord fallback{};
    LinkTable links;
};
