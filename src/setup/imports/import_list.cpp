/*
 * Holds the areas and nodes of an import in sorted vectors, where one binary search finds both the
 * place of a new record and a repeat. Source areas go through add(), which may ask about a repeat,
 * while stored ones go through keep(), which doesn't. The skip-all answer and the table of used
 * boards last as long as the list object, so each run needs a new one.
 */
#include "setup/imports/import_list.h"

#include <algorithm>
#include <utility>

#include "common/text/text_compare.h"

namespace {

// The view points into the record's own bytes and is valid only as long as they are.
std::string_view nameOf(const std::vector<uint8_t>& record) {
    return reinterpret_cast<const AreaRecord*>(record.data())->areaName.view();
}

}  // namespace

AreaImportList::AreaImportList(unsigned maxExports, RepeatQuestion askRepeat)
    : maxExports_(maxExports), recordSize_(areaRecordSize(maxExports)), askRepeat_(std::move(askRepeat)) {}

size_t AreaImportList::placeOf(std::string_view name, bool& found) const {
    const auto at =
        std::lower_bound(records_.begin(), records_.end(), name,
                         [](const auto& record, std::string_view n) { return compareNoCase(nameOf(record), n) < 0; });
    found = at != records_.end() && compareNoCase(nameOf(*at), name) == 0;
    return static_cast<size_t>(at - records_.begin());
}

AddOutcome AreaImportList::add(std::vector<uint8_t> record, BoardCheck check) {
    record.resize(recordSize_, 0);
    // A record checked here has claimed its board even if it is then dropped as a repeat.
    if (check == BoardCheck::before) checkBoard(areaRecordIn(record));
    const std::string name(nameOf(record));
    bool found = false;
    const size_t at = placeOf(name, found);
    if (found) {
        if (skipAll_) return AddOutcome::dropped;
        if (askRepeat_(name) != 'S') {
            records_.clear();
            return AddOutcome::aborted;
        }
        skipAll_ = true;
        return AddOutcome::dropped;
    }
    if (records_.size() >= kMaxImportedAreas) return AddOutcome::full;
    if (check == BoardCheck::after && !skipAll_) checkBoard(areaRecordIn(record));
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return AddOutcome::added;
}

bool AreaImportList::keep(std::vector<uint8_t> record) {
    if (records_.size() >= kMaxImportedAreas) return false;
    record.resize(recordSize_, 0);
    bool found = false;
    // found is not looked at, so stored records with equal names all stay.
    const size_t at = placeOf(nameOf(record), found);
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return true;
}

void AreaImportList::checkBoard(AreaRecord& area) {
    // The range test also guards the index into boardUsed_. The first area with board 5 keeps it,
    // a second one gets 0; a board of 0 or 201 is left as it is.
    if (area.board < 1 || area.board > kHighestHudsonBoard) return;
    if (boardUsed_[area.board])
        area.board = 0;
    else
        boardUsed_[area.board] = true;
}

void AreaImportList::addExport(std::span<uint8_t> record, const FtnAddress& address, size_t limit) const {
    if (address.zone == 0) return;
    const std::span<ExportEntry> table = exports(record);
    const size_t used = usedExports(table).size();
    const auto end = table.begin() + static_cast<std::ptrdiff_t>(used);
    const auto at = std::lower_bound(table.begin(), end, address,
                                     [](const ExportEntry& e, const FtnAddress& a) { return e.address < a; });
    if (at != end && at->address == address) return;
    if (used >= std::min<size_t>(limit, table.size())) return;
    // The limit test above guarantees a free slot behind the used entries. With 2:280/1 and
    // 2:280/5 in the table, adding 2:280/3 moves the second entry up by one.
    std::move_backward(at, end, end + 1);
    *at = ExportEntry{address, 0};
}

AddOutcome NodeImportList::add(const NodeRecord& node) {
    const auto at = std::lower_bound(records_.begin(), records_.end(), node.node,
                                     [](const NodeRecord& r, const FtnAddress& a) { return r.node < a; });
    if (at != records_.end() && at->node == node.node) {
        *at = node;
        // A replacement also reports added, though the size stays the same; it is tested before
        // the bound, so it works in a full list too.
        return AddOutcome::added;
    }
    if (records_.size() >= kMaxImportedNodes) return AddOutcome::full;
    records_.insert(at, node);
    return AddOutcome::added;
}

uint32_t groupBitOfLetter(uint8_t letter) {
    // 'A' gives 1 and 'C' gives 4; a lower case 'c' falls through to group A.
    if (letter >= 'A' && letter <= 'Z') return uint32_t{1} << (letter - 'A');
    return 1;
}
