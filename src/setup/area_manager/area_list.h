#pragma once
// The Area Manager's list: every record of tolvo.ar in memory, in ascending order of the area
// names (byte comparison), written back whole through a synced temporary when it is saved, so a
// failed or stopped save leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/records/area_record.h"
#include "setup/text_config/config_set.h"

inline constexpr size_t kMaxAreas = 8000;

enum class AreaListLoad { read, missing, refused };

class AreaList {
public:
    // maxExports: what the records on disk were written for.
    AreaList(std::string systemDir, unsigned maxExports);

    // Reads tolvo.ar, puts each record in the order the programs expect (sorted exports, terminators,
    // group A for none) and sorts the list. refused: see error(); the file is left as it is.
    AreaListLoad load();
    // Empty when written, else what failed (the file and the reason); the old file is then whole.
    [[nodiscard]] std::string save(uint32_t nowUnix);

    size_t size() const { return image_.records.size(); }
    [[nodiscard]] bool full() const { return size() >= kMaxAreas; }
    unsigned maxExports() const { return maxExports_; }
    // How many export entries an area may use: "Max exports" (64 when below), within what the records hold.
    size_t exportLimit(const ConfigRecord& cfg) const;
    uint16_t recordSize() const { return areaRecordSize(maxExports_); }
    const std::string& error() const { return error_; }
    const std::string& systemDir() const { return systemDir_; }
    // Something differs from the file as read.
    [[nodiscard]] bool changed() const { return changed_; }

    std::span<uint8_t> record(size_t n) { return image_.records[n]; }
    const AreaRecord& area(size_t n) const;
    std::span<ExportEntry> exports(size_t n) { return exportEntriesIn(record(n), maxExports_); }
    // A record of this list's size, all zero.
    std::vector<uint8_t> blankRecord() const { return std::vector<uint8_t>(recordSize(), 0); }

    // The first area whose name is not below name (size() when none).
    size_t lowerBound(std::string_view name) const;
    [[nodiscard]] std::optional<size_t> find(std::string_view name) const;
    // Stores the record at the position of its name; returns that position. Refused (none) when full.
    [[nodiscard]] std::optional<size_t> insert(std::span<const uint8_t> bytes);
    // Replaces record n, moving it to the position of its (new) name; returns the new position.
    size_t replace(size_t n, std::span<const uint8_t> bytes);
    void remove(size_t n);
    void markChanged() { changed_ = true; }

    // The node taken out of every export list; the number of areas changed.
    size_t removeNodeEverywhere(const FtnAddress& node);

private:
    std::string systemDir_;
    unsigned maxExports_;
    RecordFileImage image_;
    std::string error_;
    bool changed_ = false;
};

// The export list's order: ascending zone, net, node, point, empty entries after the used ones
// (zeroed). True when the order or the tail changed.
bool sortExports(std::span<ExportEntry> exports);
// Inserts the node at its sorted place; false when it is there already or the list is full (limit: entries used).
enum class ExportInsert { inserted, present, full };
ExportInsert insertExport(std::span<ExportEntry> exports, const FtnAddress& node, size_t limit);
// Removes the node, moving the rest up; false when it was not there.
[[nodiscard]] bool removeExport(std::span<ExportEntry> exports, const FtnAddress& node);
