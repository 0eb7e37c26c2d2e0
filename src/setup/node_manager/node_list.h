#pragma once
// The Node Manager's list: every record of tolvo.nod in memory, in ascending order of the node
// addresses, written back whole through a synced temporary. A file with more nodes than the tosser
// uses is read and written whole as well: nothing of it is cut.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/records/node_record.h"
#include "setup/text_config/config_set.h"

// The nodes the tosser's table holds; the editor adds no more than these.
inline constexpr size_t kMaxNodes = 1024;

enum class NodeListLoad { read, missing, refused };

class NodeList {
public:
    explicit NodeList(std::string systemDir);

    // Reads tolvo.nod (terminators forced) and sorts it; refused: see error(), the file left as it is.
    NodeListLoad load();
    [[nodiscard]] std::string save(uint32_t nowUnix);

    size_t size() const { return image_.records.size(); }
    // No more nodes may be added (a larger file is kept as it is, but not made larger).
    [[nodiscard]] bool full() const { return size() >= kMaxNodes; }
    const std::string& error() const { return error_; }
    std::span<const std::vector<uint8_t>> records() const { return image_.records; }

    const NodeRecord& node(size_t n) const;
    std::span<const uint8_t> record(size_t n) const { return image_.records[n]; }
    [[nodiscard]] std::optional<size_t> find(const FtnAddress& address) const;
    // Another node than `except` has this address.
    [[nodiscard]] bool taken(const FtnAddress& address, std::optional<size_t> except) const;
    // At the sorted position of its address; none when full.
    [[nodiscard]] std::optional<size_t> insert(std::span<const uint8_t> bytes);
    size_t replace(size_t n, std::span<const uint8_t> bytes);
    void remove(size_t n);
    std::span<uint8_t> mutableRecord(size_t n) { return image_.records[n]; }

private:
    std::string systemDir_;
    RecordFileImage image_;
    std::string error_;
};

// A new node as the Node Manager makes it: Type 2+, Active, Pack netmail, the default archiver.
std::vector<uint8_t> newNodeRecord(uint8_t defaultArchiver);
