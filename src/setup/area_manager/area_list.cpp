/*
 * Holds the whole area file in memory as raw byte records in name order, and reads them as
 * AreaRecord when a field is needed. load() converts, reads, repairs and sorts them. The lookups
 * then rely on that order, which insert(), replace() and remove() keep while they set changed_.
 * save() writes the image back and clears the flag only on success. The functions at the end work
 * on one record's export array, whose used entries come first and are sorted.
 */
#include "setup/area_manager/area_list.h"

#include <algorithm>
#include <cstring>

#include "common/text/fixed_text.h"
#include "setup/settings/setup_files.h"
#include "setup/text_config/config_set_files.h"

namespace {

// The view points into the record's own bytes, so it holds only while that record is neither freed
// nor rewritten.
std::string_view nameOf(std::span<const uint8_t> record) {
    const auto& area = *reinterpret_cast<const AreaRecord*>(record.data());
    return area.areaName.view();
}

// What the programs expect of a record; true when something was changed.
bool normalise(std::span<uint8_t> record, unsigned maxExports) {
    // Comparing bytes with this copy catches a change from any of the steps below, which is why
    // the result of sortExports() can be ignored.
    const std::vector<uint8_t> before(record.begin(), record.end());
    AreaRecord& area = areaRecordIn(record);
    adjustLoadedArea(area);
    // A mask of 0 has no bit that a group filter or a chosen group set could match.
    if (area.groupMask == 0) area.groupMask = 1;  // group A
    sortExports(exportEntriesIn(record, maxExports));
    return !std::equal(before.begin(), before.end(), record.begin());
}

}  // namespace

AreaList::AreaList(std::string systemDir, unsigned maxExports)
    : systemDir_(std::move(systemDir)), maxExports_(maxExports) {}

// The records set the upper bound: with a setting of 200 and records built for 64 entries, the
// result is 64.
size_t AreaList::exportLimit(const ConfigRecord& cfg) const {
    return std::min<size_t>(effectiveMaxExports(cfg), maxExports_);
}

// n must be below size(). The reference points into the list, so don't keep it across insert(),
// replace() or remove().
const AreaRecord& AreaList::area(size_t n) const {
    return *reinterpret_cast<const AreaRecord*>(image_.records[n].data());
}

AreaListLoad AreaList::load() {
    // Starting from nothing means a failed conversion leaves an empty list, not the records of an
    // earlier load.
    image_ = {};
    changed_ = false;
    // Records of another size (an older layout, another "Max exports") are converted first, through a temporary.
    if (int problem = fitAreaFileToMaxExports(systemDir_, maxExports_); problem != 0) {
        error_ = std::string("Can't convert tolvo.ar: ") + std::strerror(problem);
        return AreaListLoad::refused;
    }
    bool exists = false;
    error_ = readRecordFileImage(systemDir_, RecordFileKind::areas, recordSize(), image_, exists);
    if (!error_.empty()) return AreaListLoad::refused;
    if (!exists) return AreaListLoad::missing;
    // Exactly 8000 records still load. With 8001 the image is emptied too, so size() is 0 after
    // the refusal.
    if (image_.records.size() > kMaxAreas) {
        error_ = "tolvo.ar holds " + std::to_string(image_.records.size()) + " areas, more than " +
                 std::to_string(kMaxAreas) + ": the Area Manager leaves it as it is";
        image_ = {};
        return AreaListLoad::refused;
    }
    // One repaired record marks the list as changed, so the repair is written by the next save
    // even when the user edits nothing.
    for (auto& record : image_.records)
        if (normalise(record, maxExports_)) changed_ = true;
    const bool sorted = std::is_sorted(image_.records.begin(), image_.records.end(),
                                       [](const auto& a, const auto& b) { return nameOf(a) < nameOf(b); });
    // Areas with equal names count as sorted, and the stable sort keeps them in file order.
    if (!sorted) {
        std::stable_sort(image_.records.begin(), image_.records.end(),
                         [](const auto& a, const auto& b) { return nameOf(a) < nameOf(b); });
        changed_ = true;
    }
    return AreaListLoad::read;
}

std::string AreaList::save(uint32_t nowUnix) {
    // The new time goes into a copy first. After a failure the list keeps its old time and its
    // changed mark, so saving can simply be tried again.
    RecordFileImage written = image_;
    written.updateTime = nowUnix;
    std::string failed = writeRecordFileImage(systemDir_, RecordFileKind::areas, recordSize(), written, nowUnix);
    if (failed.empty()) {
        image_.updateTime = nowUnix;
        if (image_.creationTime == 0) image_.creationTime = nowUnix;
        changed_ = false;
    }
    return failed;
}

size_t AreaList::lowerBound(std::string_view name) const {
    auto at = std::lower_bound(image_.records.begin(), image_.records.end(), name,
                               [](const auto& record, std::string_view wanted) { return nameOf(record) < wanted; });
    return static_cast<size_t>(at - image_.records.begin());
}

// Of several areas with this name, the first is returned. The bound check comes first because
// lowerBound() gives size() for a name after the last one.
std::optional<size_t> AreaList::find(std::string_view name) const {
    size_t at = lowerBound(name);
    if (at < size() && nameOf(image_.records[at]) == name) return at;
    return std::nullopt;
}

std::optional<size_t> AreaList::insert(std::span<const uint8_t> bytes) {
    if (full()) return std::nullopt;
    // The source may have another length: a shorter one is padded with zeros, a longer one is cut
    // to this list's record size.
    std::vector<uint8_t> record(recordSize(), 0);
    std::memcpy(record.data(), bytes.data(), std::min(bytes.size(), record.size()));
    // After the areas of the same name, as the file keeps them.
    auto at = std::upper_bound(image_.records.begin(), image_.records.end(), nameOf(record),
                               [](std::string_view wanted, const auto& r) { return wanted < nameOf(r); });
    // The search above reads the name out of record, so record may be moved away only now.
    at = image_.records.insert(at, std::move(record));
    changed_ = true;
    return static_cast<size_t>(at - image_.records.begin());
}

// bytes must not point into this list, as remove() frees or shifts the records before they are
// read. Renaming B to D in A, B, C, E returns 2, the place after A and C.
size_t AreaList::replace(size_t n, std::span<const uint8_t> bytes) {
    remove(n);
    return *insert(bytes);  // there is room: one was just removed
}

void AreaList::remove(size_t n) {
    image_.records.erase(image_.records.begin() + static_cast<std::ptrdiff_t>(n));
    changed_ = true;
}

size_t AreaList::removeNodeEverywhere(const FtnAddress& node) {
    size_t changed = 0;
    for (size_t n = 0; n < size(); ++n)
        if (removeExport(exports(n), node)) ++changed;
    // Set but not cleared here, so an earlier unsaved change stays marked when no area held the
    // node.
    if (changed != 0) changed_ = true;
    return changed;
}

// Works on a zeroed copy as long as the whole array: entries 5, 2, empty, 9 become 2, 5, empty,
// empty. The byte comparison then also notices leftovers behind the first empty entry.
bool sortExports(std::span<ExportEntry> exports) {
    // The programs stop at the first empty entry: what lies after it is never seen, and is zeroed.
    const std::span<ExportEntry> used = usedExports(exports);
    std::vector<ExportEntry> wanted(exports.size(), ExportEntry{});
    std::copy(used.begin(), used.end(), wanted.begin());
    std::stable_sort(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(used.size()),
                     [](const ExportEntry& a, const ExportEntry& b) { return a.address < b.address; });
    if (std::memcmp(wanted.data(), exports.data(), exports.size_bytes()) == 0) return false;
    std::copy(wanted.begin(), wanted.end(), exports.begin());
    return true;
}

// A node already listed gives present even when the list is full.
ExportInsert insertExport(std::span<ExportEntry> exports, const FtnAddress& node, size_t limit) {
    std::span<ExportEntry> used = usedExports(exports);
    if (std::any_of(used.begin(), used.end(), [&](const ExportEntry& e) { return e.address == node; }))
        return ExportInsert::present;
    if (used.size() >= std::min(limit, exports.size())) return ExportInsert::full;
    auto at = std::upper_bound(used.begin(), used.end(), node,
                               [](const FtnAddress& a, const ExportEntry& e) { return a < e.address; });
    const size_t index = static_cast<size_t>(at - used.begin());
    // The ranges overlap, so the copy runs from the end. With three used entries and index 1,
    // entry 2 moves to 3 and then 1 to 2; the check for full ensured that slot 3 exists.
    std::copy_backward(exports.begin() + static_cast<std::ptrdiff_t>(index),
                       exports.begin() + static_cast<std::ptrdiff_t>(used.size()),
                       exports.begin() + static_cast<std::ptrdiff_t>(used.size() + 1));
    exports[index] = ExportEntry{node, 0};
    return ExportInsert::inserted;
}

bool removeExport(std::span<ExportEntry> exports, const FtnAddress& node) {
    std::span<ExportEntry> used = usedExports(exports);
    auto at = std::find_if(used.begin(), used.end(), [&](const ExportEntry& e) { return e.address == node; });
    if (at == used.end()) return false;
    std::copy(at + 1, used.end(), at);
    // After the shift the last used slot holds a duplicate. Zeroing it ends the list one entry
    // earlier: 1, 2, 3 without 2 becomes 1, 3, empty.
    used.back() = ExportEntry{};
    return true;
}
