/*
 * Gives typed access to raw area records and brings older ones up to date in place. The views
 * alias the caller's buffer, so writes through them change the record and they last no longer than
 * it does. Layout conversion works on the whole buffer, whereas the load corrections touch the
 * fixed part alone.
 */
#include "config/records/area_record.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>

namespace {

constexpr size_t kOldExportsOffset = 247;
constexpr size_t kOldExportCount = 64;
constexpr size_t kOldExportsSize = kOldExportCount * sizeof(FtnAddress);  // 512
constexpr size_t kOldMovedOffset = kOldExportsOffset + kOldExportsSize;   // 759
constexpr size_t kMovedSize = kAreaFixedSize - kOldExportsOffset;         // 265
constexpr size_t kOldRecordEnd = kOldMovedOffset + kMovedSize;            // 1024

template <size_t N>
void forceTerminator(FixedText<N>& field) {
    // Copy first: set() must not read from the field it rewrites.
    field.set(std::string(field.view()));
}

void swapFlagOrder(SecurityEntry& entry) { std::swap_ranges(entry.flags, entry.flags + 4, entry.notFlags); }

}  // namespace

AreaRecord& areaRecordIn(std::span<uint8_t> record) {
    assert(record.size() >= sizeof(AreaRecord));
    return *reinterpret_cast<AreaRecord*>(record.data());
}

std::span<ExportEntry> exportEntriesIn(std::span<uint8_t> record, unsigned maxExports) {
    assert(record.size() >= areaRecordSize(maxExports));
    return {reinterpret_cast<ExportEntry*>(record.data() + kAreaFixedSize), maxExports};
}

// Stops at the first gap: zones 2, 2, 0, 2 give two entries. A table without a zero zone is
// returned whole.
std::span<ExportEntry> usedExports(std::span<ExportEntry> exports) {
    auto end = std::find_if(exports.begin(), exports.end(), [](const ExportEntry& e) { return e.address.zone == 0; });
    return exports.first(static_cast<size_t>(end - exports.begin()));
}

// maxExports must be at least 64, because all 64 old addresses are stored in the new table.
void upgradeExportLayout(std::span<uint8_t> record, unsigned maxExports) {
    assert(record.size() >= std::max<size_t>(kOldRecordEnd, areaRecordSize(maxExports)));
    std::array<FtnAddress, kOldExportCount> oldExports;
    // Saved first, since both the moved fields (247-511) and the new table (from 512) overwrite
    // the old addresses.
    std::memcpy(oldExports.data(), record.data() + kOldExportsOffset, kOldExportsSize);
    std::memmove(record.data() + kOldExportsOffset, record.data() + kOldMovedOffset, kMovedSize);
    std::span<ExportEntry> exports = exportEntriesIn(record, maxExports);
    // Must follow the move: the table covers 759-1023, where the moved fields came from. It also
    // leaves the flags of the converted entries zero.
    std::fill(exports.begin(), exports.end(), ExportEntry{});
    for (size_t j = 0; j < kOldExportCount; ++j) exports[j].address = oldExports[j];
    areaRecordIn(record).options |= kAreaBbsExport;
}

void adjustLoadedArea(AreaRecord& area) {
    forceTerminator(area.comment);
    forceTerminator(area.jamBase);
    forceTerminator(area.originLine);
    if (area.originAka > 32) area.originAka = 32;
    area.groupMask &= kGroupMaskBits;
    // A newer value wins over the old one. Clearing the old field keeps it from coming back if the
    // new one is later set to zero.
    if (area.seenByAkas == 0 && area.oldSeenByAkas != 0) {
        area.seenByAkas = area.oldSeenByAkas;
        area.oldSeenByAkas = 0;
    }
    if (area.securityOrder != kSecurityOrderCurrent) {
        swapFlagOrder(area.readSec);
        swapFlagOrder(area.writeSec);
        swapFlagOrder(area.sysopSec);
        // Marks the swap as done; without it the next load would swap the flags back.
        area.securityOrder = kSecurityOrderCurrent;
    }
}
