#pragma once
// The sources that give nodes: each reads its whole file into the import list.
#include <cstdint>
#include <span>

#include "setup/imports/area_sources.h"

struct NodeSource {
    const ImportPlace& place;
    NodeImportList& list;
};

ReadResult readTosScanNodes(std::span<const uint8_t> source, NodeSource& to);
ReadResult readGEchoNodes(std::span<const uint8_t> source, NodeSource& to);
ReadResult readImailNodes(std::span<const uint8_t> source, NodeSource& to);
ReadResult readV1Nodes(std::span<const uint8_t> source, NodeSource& to);

// Inserts a built node; false (with the result set) when the list is full.
[[nodiscard]] bool insertNode(NodeSource& to, NodeRecord node, std::string_view tooMany, ReadResult& result);
