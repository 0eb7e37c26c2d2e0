#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ControlLines;

// One SEEN-BY or PATH entry.
struct NetNode {
    uint16_t net = 0;
    uint16_t node = 0;

    friend bool operator==(const NetNode&, const NetNode&) = default;
};

enum class NetNodeKind { seenBy, path };

// Most entries read from one message.
inline constexpr size_t kSeenByMaxEntries = 1000;
inline constexpr size_t kPathMaxEntries = 200;
// Sizes of the run's work lists.
inline constexpr size_t kSeenByListSize = kSeenByMaxEntries;
inline constexpr size_t kSecondSeenByListSize = 80;
inline constexpr size_t kPathListSize = kPathMaxEntries;
inline constexpr size_t kOwnPathListSize = 2;

// "SEEN-BY: " or "\x01PATH: ".
std::string_view netNodePrefix(NetNodeKind kind);
size_t netNodeMaximum(NetNodeKind kind);

// A list of entries that never grows beyond its capacity; storage is taken once.
class NetNodeList {
public:
    explicit NetNodeList(size_t capacity) : capacity_(capacity) { items_.reserve(capacity); }

    size_t capacity() const { return capacity_; }
    size_t size() const { return items_.size(); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] bool full() const { return items_.size() >= capacity_; }
    void clear() { items_.clear(); }

    // False when the list is full. Inline: it runs once per entry read.
    bool push(NetNode entry) {
        if (full()) return false;
        items_.push_back(entry);
        return true;
    }
    // False when the list is full; position is clamped to the end.
    [[nodiscard]] bool insertAt(size_t position, NetNode entry);

    std::span<NetNode> entries() { return items_; }
    std::span<const NetNode> entries() const { return items_; }
    const NetNode& operator[](size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    size_t capacity_;
    std::vector<NetNode> items_;
};

struct NetNodeParse {
    size_t stored = 0;   // entries now in the list
    size_t dropped = 0;  // entries beyond the maximum or the list's capacity
};

// Reads the block of SEEN-BY or PATH lines (the first one at or behind the origin line) into
// list, in text order, and removes the block from the text. Entries with a point set the net
// but are not kept; entries before any net and unreadable words are skipped.
NetNodeParse parseSeenByPath(std::string& text, NetNodeKind kind, NetNodeList& list);
// The same with the text's control lines already found; they are kept up to date with the removal.
NetNodeParse parseSeenByPath(std::string& text, NetNodeKind kind, NetNodeList& list, ControlLines& lines);

enum class NetNodeInsert { inserted, present, full };

// Keeps list sorted by net, then node. Nothing changes when the entry is present or the
// list is full.
NetNodeInsert insertNetNode(NetNodeList& list, NetNode entry);

// The lines for the entries, net left out where it repeats, each line ended with CR; empty
// for no entries.
std::string formatSeenByPath(NetNodeKind kind, std::span<const NetNode> list);
