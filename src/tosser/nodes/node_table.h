#pragma once
// The run's copy of tolvo.nod: one entry per connected system, looked up by address for every packet, link and
// AreaMgr request. Entries keep their addresses for the whole run (the vector is never resized after loading), so
// pointers handed out stay valid until the table is saved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"
#include "config/records/node_record.h"

struct RunContext;

// Nodes beyond this in tolvo.nod are not used (and are left in the file as they are).
inline constexpr size_t kMaxNodes = 1024;

struct NodeEntry {
    NodeRecord record{};
    // Bytes of the bundles waiting for the node as file-attach netmail, added up by the netmail directory pass.
    uint64_t bundleTotal = 0;
};

struct NodeTable {
    std::vector<NodeEntry> entries;        // file order
    std::vector<uint16_t> byAddress;       // entry indexes by zone:net/node.point
    std::vector<uint16_t> byNetNodePoint;  // entry indexes by net/node.point, for addresses without a zone
    // Stands in for systems that are not in tolvo.nod; its zone 0 tells them apart.
    NodeEntry defaultEntry;
    uint16_t storedCount = 0;  // tolvo.nod's record count at load; above kMaxNodes the rest is kept
    bool loaded = false;       // only a loaded table is written back: an empty one would empty the file
};

enum class NodeLoadStatus { ok, openFailed, readFailed };

// Reads tolvo.nod of systemDir into table (which is replaced) and builds the indexes. On failure the table is
// left empty.
// failure, when given, receives the file and the reason of a failure.
[[nodiscard]] NodeLoadStatus readNodeTable(NodeTable& table, const std::string& systemDir, uint16_t defCompression,
                                           std::string* failure = nullptr);

// readNodeTable for the run; a missing or unreadable tolvo.nod, or no memory, ends the program (exit code 2).
void loadNodes(NodeTable& table, const RunContext& run);

// The entry for address, or nullptr. With zone 0 the zone is ignored (first match in file order).
NodeEntry* findNode(NodeTable& table, const FtnAddress& address);
const NodeEntry* findNode(const NodeTable& table, const FtnAddress& address);
// Exactly this 4D address, zone 0 included.
NodeEntry* findNodeExact(NodeTable& table, const FtnAddress& address);
// findNode, or the table's default entry.
NodeEntry& findNodeOrDefault(NodeTable& table, const FtnAddress& address);

// Waiting-bundle bookkeeping of the netmail directory pass: all totals to 0, then each waiting bundle added to
// the node it is addressed to (nothing for systems not in the table).
void clearBundleTotals(NodeTable& table);
// The records with "Route point" set, in table order, for the netmail directory's point routing.
std::vector<const NodeRecord*> routePointNodes(const NodeTable& table);
void addWaitingBundle(NodeTable& table, const FtnAddress& node, int64_t bytes);

// The default entry: type 2+, Active, the configured default compression, everything else zero.
void resetDefaultEntry(NodeTable& table, uint16_t defCompression);
