/*
 * Keeps the node records in memory as raw byte vectors, sorted by address. load() fills and sorts
 * the image, insert() and replace() keep the order by a binary search, and save() writes the whole
 * image back. Positions are plain indices, so they can go stale when the list changes; insert()
 * and replace() therefore return the new one.
 */
#include "setup/node_manager/node_list.h"

#include <algorithm>
#include <cstring>

#include "setup/text_config/config_set_files.h"

namespace {

// Reads the bytes in place without a copy; the span must cover a whole NodeRecord.
const NodeRecord& asNode(std::span<const uint8_t> record) {
    return *reinterpret_cast<const NodeRecord*>(record.data());
}

bool byAddress(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return asNode(a).node < asNode(b).node; }

template <size_t N>
void forceTerminator(FixedText<N>& field) {
    // The string is a copy on purpose: view() looks into the same field that set() overwrites.
    field.set(std::string(field.view()));
}

}  // namespace

NodeList::NodeList(std::string systemDir) : systemDir_(std::move(systemDir)) {}

const NodeRecord& NodeList::node(size_t n) const { return asNode(image_.records[n]); }

NodeListLoad NodeList::load() {
    image_ = {};
    bool exists = false;
    error_ = readRecordFileImage(systemDir_, RecordFileKind::nodes, kNodeRecordSize, image_, exists);
    if (!error_.empty()) {
        image_ = {};
        return NodeListLoad::refused;
    }
    // A missing file leaves an empty list that can be filled and saved.
    if (!exists) return NodeListLoad::missing;
    for (auto& record : image_.records) {
        NodeRecord& node = nodeRecordIn(record);
        forceTerminator(node.sysopName);
        forceTerminator(node.areaMgrPwd);
        forceTerminator(node.packetPwd);
    }
    // Stable, so records with equal addresses keep their order from the file.
    std::stable_sort(image_.records.begin(), image_.records.end(), byAddress);
    return NodeListLoad::read;
}

std::string NodeList::save(uint32_t nowUnix) {
    // The new time goes into a copy first; after a failed write the list still has its old one.
    RecordFileImage written = image_;
    written.updateTime = nowUnix;
    std::string failed = writeRecordFileImage(systemDir_, RecordFileKind::nodes, kNodeRecordSize, written, nowUnix);
    if (failed.empty()) image_.updateTime = nowUnix;
    return failed;
}

std::optional<size_t> NodeList::find(const FtnAddress& address) const {
    for (size_t n = 0; n < size(); ++n)
        if (node(n).node == address) return n;
    return std::nullopt;
}

bool NodeList::taken(const FtnAddress& address, std::optional<size_t> except) const {
    // With no `except` the comparison is true for every n, so the whole list is searched.
    for (size_t n = 0; n < size(); ++n)
        if (n != except && node(n).node == address) return true;
    return false;
}

std::optional<size_t> NodeList::insert(std::span<const uint8_t> bytes) {
    if (full()) return std::nullopt;
    std::vector<uint8_t> record(kNodeRecordSize, 0);
    // Shorter input is filled up with zeros, longer input is cut to the record size.
    std::memcpy(record.data(), bytes.data(), std::min(bytes.size(), record.size()));
    // upper_bound places a record after those with the same address; duplicates are not refused
    // here, so callers ask taken() first.
    auto at = std::upper_bound(image_.records.begin(), image_.records.end(), record, byAddress);
    at = image_.records.insert(at, std::move(record));
    return static_cast<size_t>(at - image_.records.begin());
}

size_t NodeList::replace(size_t n, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> record(kNodeRecordSize, 0);
    std::memcpy(record.data(), bytes.data(), std::min(bytes.size(), record.size()));
    // Erased before the search, so the result counts in the shortened list. With 2:1/1, 2:1/2 and
    // 2:1/3, replacing index 0 by 2:1/9 returns 2.
    image_.records.erase(image_.records.begin() + static_cast<std::ptrdiff_t>(n));
    auto at = std::upper_bound(image_.records.begin(), image_.records.end(), record, byAddress);
    at = image_.records.insert(at, std::move(record));
    return static_cast<size_t>(at - image_.records.begin());
}

void NodeList::remove(size_t n) { image_.records.erase(image_.records.begin() + static_cast<std::ptrdiff_t>(n)); }

std::vector<uint8_t> newNodeRecord(uint8_t defaultArchiver) {
    std::vector<uint8_t> bytes(kNodeRecordSize, 0);
    NodeRecord& node = nodeRecordIn(bytes);
    node.capability = kNodeType2Plus;
    node.options = kNodeActive | kNodePackNetmail;
    node.archiver = defaultArchiver;
    return bytes;
}
