#pragma once
// tolvo.ar held whole in memory for one AreaMgr request: the records are changed here and the new file is staged,
// to replace the old one when the request's answer commits; a request stopped before leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/records/area_record.h"
#include "config/records/record_file_header.h"

struct NetmailDirectory;

class AreaFileImage {
public:
    // Reads and checks tolvo.ar of systemDir (as the record layer opens it). False when it cannot be had.
    [[nodiscard]] bool load(const std::string& systemDir, unsigned maxExports);

    size_t count() const { return records_.size(); }
    AreaRecord& area(size_t i) { return areaRecordIn(records_[i]); }
    const AreaRecord& area(size_t i) const { return areaRecordIn(const_cast<std::vector<uint8_t>&>(records_[i])); }
    std::span<ExportEntry> exports(size_t i) { return exportEntriesIn(records_[i], maxExports_); }
    std::span<const ExportEntry> exports(size_t i) const {
        return exportEntriesIn(const_cast<std::vector<uint8_t>&>(records_[i]), maxExports_);
    }
    unsigned maxExports() const { return maxExports_; }
    size_t recordSize() const { return header_.recordSize; }

    // Puts a record of recordSize() bytes at position (count() appends).
    void insert(size_t position, std::vector<uint8_t> record);
    void markChanged() { changed_ = true; }
    [[nodiscard]] bool changed() const { return changed_; }
    // Stages the new tolvo.ar with the answer when something changed; false when that failed (the old file is then
    // kept). Staged again, the later image replaces the earlier.
    [[nodiscard]] bool stage(uint32_t now, NetmailDirectory& netmail);

private:
    std::string path_;
    RecordFileHeader header_{};
    std::vector<uint8_t> headerBytes_;
    std::vector<std::vector<uint8_t>> records_;
    unsigned maxExports_ = kMinExportsLimit;
    bool changed_ = false;
};

// Index of the export entry of node among the used entries, or -1.
int exportIndexOf(std::span<const ExportEntry> exports, const FtnAddress& node);
// Area order of the listings: by the highest group bit, within a group in file order.
std::vector<size_t> areasInGroupOrder(const AreaFileImage& areas);
// Group index (A = 0) of an area: its highest group bit.
int areaGroup(uint32_t groupMask);
