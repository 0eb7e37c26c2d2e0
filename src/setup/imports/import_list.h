#pragma once
// The areas and nodes of one import run, kept in memory until the whole source is read: the areas in
// case-insensitive name order, the nodes in address order, with the bounds every source is held to.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"

inline constexpr size_t kMaxImportedAreas = 8000;
inline constexpr size_t kMaxImportedNodes = 1024;
inline constexpr size_t kMaxBinaryExports = 60;  // per area from a binary source
inline constexpr uint16_t kHighestHudsonBoard = 200;

// The answer to "%.32s is listed more than once. [S]kip, [A]bort ?": 'S' or 'A'.
using RepeatQuestion = std::function<char(std::string_view name)>;

enum class AddOutcome { added, dropped, aborted, full };

class AreaImportList {
public:
    AreaImportList(unsigned maxExports, RepeatQuestion askRepeat);

    // A zeroed record of this run's size.
    std::vector<uint8_t> blankRecord() const { return std::vector<uint8_t>(recordSize_, 0); }
    // Inserts at its place; a name already listed is dropped (after the question unless skip-all is set),
    // "A" empties the list. full: the list holds kMaxImportedAreas already. The Hudson board is checked before
    // the insertion or, for an area that was inserted while skip-all is not set, after it.
    enum class BoardCheck { before, after };
    [[nodiscard]] AddOutcome add(std::vector<uint8_t> record, BoardCheck check);
    // Puts a record of an existing file in, without the question (tolvo.ar is kept in name order). False when full.
    [[nodiscard]] bool keep(std::vector<uint8_t> record);
    // A Hudson board 1-200 that an earlier area of this run uses is cleared (the area becomes pass-through).
    void checkBoard(AreaRecord& area);
    [[nodiscard]] bool skipAll() const { return skipAll_; }

    // The address into the export table at its place, no duplicates, at most limit entries.
    void addExport(std::span<uint8_t> record, const FtnAddress& address, size_t limit) const;
    std::span<ExportEntry> exports(std::span<uint8_t> record) const { return exportEntriesIn(record, maxExports_); }
    unsigned maxExports() const { return maxExports_; }

    std::vector<std::vector<uint8_t>>& records() { return records_; }
    size_t size() const { return records_.size(); }

private:
    size_t placeOf(std::string_view name, bool& found) const;

    unsigned maxExports_;
    size_t recordSize_;
    RepeatQuestion askRepeat_;
    std::vector<std::vector<uint8_t>> records_;
    std::array<bool, kHighestHudsonBoard + 1> boardUsed_{};
    bool skipAll_ = false;
};

class NodeImportList {
public:
    // Inserts in address order; a node already listed is replaced by the later one. full at kMaxImportedNodes.
    [[nodiscard]] AddOutcome add(const NodeRecord& node);
    std::vector<NodeRecord>& records() { return records_; }
    size_t size() const { return records_.size(); }

private:
    std::vector<NodeRecord> records_;
};

// A group letter "A"-"Z" as its bit; any other value gives group A.
uint32_t groupBitOfLetter(uint8_t letter);
