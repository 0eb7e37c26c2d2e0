/*
 * Holds the node records in memory and finds them by address with a binary search. readNodeTable
 * loads the entries in file order and builds two sorted lists of entry positions, one by full
 * address and one without the zone; findNode chooses between them by whether the zone is 0.
 * Because the lists hold positions, neither the order of the entries nor their addresses may
 * change after loading. loadNodes adds the run's handling of failures, and the bundle totals are
 * kept in the same entries.
 */
#include "tosser/nodes/node_table.h"

#include <algorithm>
#include <new>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/records/record_file.h"
#include "config/run_context.h"

namespace {

// Stored strings may fill their whole field; the run relies on them ending within it.
template <size_t N>
void terminateText(FixedText<N>& field) {
    // The text is copied out before set() rewrites the field it came from.
    const std::string value(field.view().substr(0, FixedText<N>::kMaxLength));
    field.set(value);
}

// Sorts positions instead of entries: if entry 1's address compares below entry 0's, the result is
// {1, 0} and the entries stay put. Positions fit 16 bits because at most kMaxNodes entries are
// loaded.
std::vector<uint16_t> sortedIndex(const std::vector<NodeEntry>& entries,
                                  int (*compare)(const FtnAddress&, const FtnAddress&)) {
    std::vector<uint16_t> index(entries.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<uint16_t>(i);
    // Stable: among equal addresses the first in file order is found.
    std::stable_sort(index.begin(), index.end(), [&](uint16_t a, uint16_t b) {
        return compare(entries[a].record.node, entries[b].record.node) < 0;
    });
    return index;
}

// compare has to be the function the index was sorted with, or the binary search misses entries.
NodeEntry* searchIndex(NodeTable& table, const std::vector<uint16_t>& index, const FtnAddress& address,
                       int (*compare)(const FtnAddress&, const FtnAddress&)) {
    auto it = std::lower_bound(index.begin(), index.end(), address, [&](uint16_t i, const FtnAddress& key) {
        return compare(table.entries[i].record.node, key) < 0;
    });
    // lower_bound stops at the first address not below the key, which may be a larger one, so
    // equality is checked separately.
    if (it == index.end() || compare(table.entries[*it].record.node, address) != 0) return nullptr;
    return &table.entries[*it];
}

}  // namespace

void resetDefaultEntry(NodeTable& table, uint16_t defCompression) {
    table.defaultEntry = NodeEntry{};
    table.defaultEntry.record.capability = kNodeType2Plus;
    table.defaultEntry.record.options = kNodeActive;
    table.defaultEntry.record.archiver = static_cast<uint8_t>(defCompression);
}

NodeLoadStatus readNodeTable(NodeTable& table, const std::string& systemDir, uint16_t defCompression,
                             std::string* failure) {
    // The table is reset first and the records are gathered in a local vector, so a failed read
    // leaves no entries and loaded false.
    table = NodeTable{};
    resetDefaultEntry(table, defCompression);
    RecordFile file;
    const auto failed = [&](NodeLoadStatus status, RecordFileStatus fileStatus) {
        if (failure) *failure = file.failureDetail(fileStatus);
        return status;
    };
    if (const RecordFileStatus opened = file.openRecordFile(systemDir, RecordFileKind::nodes);
        opened != RecordFileStatus::ok)
        return failed(NodeLoadStatus::openFailed, opened);

    table.storedCount = file.recordCount();
    // With 1500 records in the file, 1024 are read while storedCount stays 1500.
    const size_t count = std::min<size_t>(table.storedCount, kMaxNodes);
    std::vector<NodeEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        if (!file.readRecord(i)) return failed(NodeLoadStatus::readFailed, RecordFileStatus::ioError);
        NodeRecord& record = entries[i].record;
        record = file.nodeRecord();
        terminateText(record.sysopName);
        terminateText(record.areaMgrPwd);
        terminateText(record.packetPwd);
    }
    static_cast<void>(file.closeRecordFile());  // read only

    table.entries = std::move(entries);
    table.byAddress = sortedIndex(table.entries, compareAddress);
    table.byNetNodePoint = sortedIndex(table.entries, compareAddressNoZone);
    // Set last, so that saveNodes writes back only a table that was read completely.
    table.loaded = true;
    return NodeLoadStatus::ok;
}

void loadNodes(NodeTable& table, const RunContext& run) {
    NodeLoadStatus status = NodeLoadStatus::ok;
    std::string failure;
    try {
        status = readNodeTable(table, run.systemDir, run.config.defCompression, &failure);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory available");
    }
    if (status != NodeLoadStatus::ok) fatalExit(kExitResources, "Bad or missing tolvo.nod", failure);
    if (table.storedCount > kMaxNodes)
        logPrintf(LOG_ALWAYS, "tolvo.nod holds %u nodes: only the first %zu are used, the others are kept",
                  static_cast<unsigned>(table.storedCount), kMaxNodes);
}

NodeEntry* findNodeExact(NodeTable& table, const FtnAddress& address) {
    return searchIndex(table, table.byAddress, address, compareAddress);
}

NodeEntry* findNode(NodeTable& table, const FtnAddress& address) {
    // A nonzero zone has to match in full; there is no second try without the zone.
    if (address.zone != 0) return findNodeExact(table, address);
    return searchIndex(table, table.byNetNodePoint, address, compareAddressNoZone);
}

const NodeEntry* findNode(const NodeTable& table, const FtnAddress& address) {
    // The search only reads the table and the result is const again, so the cast lets no change
    // through.
    return findNode(const_cast<NodeTable&>(table), address);
}

NodeEntry& findNodeOrDefault(NodeTable& table, const FtnAddress& address) {
    NodeEntry* entry = findNode(table, address);
    // Unknown systems all share this one default entry: a change made through the reference shows
    // up for each of them.
    return entry ? *entry : table.defaultEntry;
}

void clearBundleTotals(NodeTable& table) {
    // Has to run before each new count, since addWaitingBundle only adds to what is there.
    for (NodeEntry& entry : table.entries) entry.bundleTotal = 0;
}

void addWaitingBundle(NodeTable& table, const FtnAddress& node, int64_t bytes) {
    NodeEntry* entry = findNode(table, node);
    // Sizes of zero or below are dropped before the cast, as -1 would become 2^64 - 1. Unknown
    // systems are not charged to the default entry.
    if (entry && bytes > 0) entry->bundleTotal += static_cast<uint64_t>(bytes);
}

std::vector<const NodeRecord*> routePointNodes(const NodeTable& table) {
    std::vector<const NodeRecord*> nodes;
    for (const NodeEntry& entry : table.entries)
        if (entry.record.options & kNodeRoutePoint) nodes.push_back(&entry.record);
    return nodes;
}
