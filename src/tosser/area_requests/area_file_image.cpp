/*
 * Holds the areas file in memory as raw header and record bytes and writes a complete new file
 * from them. Loading goes through the record layer for the checked header and then reads the bytes
 * directly. Staging does nothing unless the changed flag is set: insert sets it, but whoever edits
 * a record through area() or exports() has to call markChanged. The free functions find a node's
 * export entry and order areas by group.
 */
#include "tosser/area_requests/area_file_image.h"

#include <algorithm>
#include <cstring>

#include "config/records/record_file.h"
#include "msgbase/msg/request_journal.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tosser/areamgr/answer_staging.h"

bool AreaFileImage::load(const std::string& systemDir, unsigned maxExports) {
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = maxExports;
    if (file.openRecordFile(systemDir, RecordFileKind::areas, options) != RecordFileStatus::ok) return false;
    path_ = file.path();
    header_ = file.header();
    maxExports_ = file.maxExports();
    // Records shorter than this would let exports() reach past the end of their buffer; longer
    // ones are accepted and keep their extra bytes.
    if (header_.recordSize < areaRecordSize(maxExports_)) return false;
    File raw;
    if (!raw.open(path_, kOpenRead)) return false;
    // The full header as stored is kept, so bytes behind the known fields survive a rewrite.
    headerBytes_.resize(header_.headerSize);
    if (!raw.readFullyAt(headerBytes_.data(), headerBytes_.size(), 0)) return false;
    records_.assign(header_.recordCount, std::vector<uint8_t>(header_.recordSize));
    // Record i starts at header size + i * record size: with a header of 100 and records of 50
    // bytes, record 2 is at 200.
    for (size_t i = 0; i < records_.size(); ++i)
        if (!raw.readFullyAt(records_[i].data(), records_[i].size(),
                             int64_t{header_.headerSize} + int64_t(i) * header_.recordSize))
            return false;
    return true;
}

void AreaFileImage::insert(size_t position, std::vector<uint8_t> record) {
    // Cuts or zero-fills the record to the size of the others, as the file has fixed steps. A
    // position past the end appends.
    record.resize(header_.recordSize);
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(std::min(position, records_.size())),
                    std::move(record));
    changed_ = true;
}

bool AreaFileImage::stage(uint32_t now, NetmailDirectory& netmail) {
    if (!changed_) return true;
    RecordFileHeader header = header_;
    header.recordCount = static_cast<uint16_t>(records_.size());
    header.updateTime = now;
    std::vector<uint8_t> head = headerBytes_;
    // Works on a copy, so that a failed write leaves the image as it was and stage can be tried
    // again.
    std::memcpy(head.data(), &header, sizeof header);
    const std::string staged = stagedPath(path_);
    File out;
    bool written =
        out.open(staged, kOpenWrite | kOpenCreate | kOpenTruncate) && out.writeFully(head.data(), head.size());
    for (size_t i = 0; written && i < records_.size(); ++i)
        written = out.writeFully(records_[i].data(), records_[i].size());
    // The close stands first so that it also happens after a failed write, before the partial file
    // is deleted.
    if (!out.close() || !written) {
        static_cast<void>(deleteFileIfPresent(staged));
        return false;
    }
    stageAnswerFile(netmail, staged, path_);
    header_ = header;
    headerBytes_ = std::move(head);
    // Another stage without further changes then returns at once and keeps the staged file.
    changed_ = false;
    return true;
}

int exportIndexOf(std::span<const ExportEntry> exports, const FtnAddress& node) {
    // Used entries stand in front; the first one with zone 0 ends the search.
    for (size_t i = 0; i < exports.size() && exports[i].address.zone != 0; ++i)
        if (exports[i].address == node) return static_cast<int>(i);
    return -1;
}

// Mask 5 has bits 0 and 2 set and gives 2. An empty mask gives 0, the same as the first group.
int areaGroup(uint32_t groupMask) {
    for (int bit = 31; bit >= 0; --bit)
        if (groupMask & (uint32_t{1} << bit)) return bit;
    return 0;
}

std::vector<size_t> areasInGroupOrder(const AreaFileImage& areas) {
    std::vector<size_t> order(areas.count());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps file order inside a group: masks 4, 1, 4 are groups 2, 0, 2 and give the
    // order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return areaGroup(areas.area(a).groupMask) < areaGroup(areas.area(b).groupMask);
    });
    return order;
}
