/*
 * Maps an area to the message base that holds it and keeps one handle per table index, reused as
 * long as it still points to that area's base.
 */
#include "tosser/areas/area_bases.h"

#include "tosser/areas/area_table.h"

BaseLocation areaBaseLocation(const AreaEntry& area) {
    if (!area.jamPath.empty()) return {BaseKind::jam, area.jamPath, 0};
    return {BaseKind::hudson, {}, area.board};
}

namespace {

// Makes the same choice of JAM before Hudson as areaBaseLocation; the two must change together.
bool sameBase(const BaseLocation& location, const AreaEntry& area) {
    return area.jamPath.empty() ? location.kind == BaseKind::hudson && location.board == area.board
                                : location.kind == BaseKind::jam && location.path == area.jamPath;
}

}  // namespace

MessageBase* AreaBases::open(size_t index, const AreaEntry& area, BaseStatus& status) {
    if (index >= handles_.size()) handles_.resize(index + 1);
    std::unique_ptr<MessageBase>& handle = handles_[index];
    if (handle && sameBase(handle->location(), area)) {
        status = BaseStatus::success();
        return handle.get();
    }
    // A failed open leaves null here, so the next call tries again.
    handle = openMessageBase(areaBaseLocation(area), context_, status);
    return handle.get();
}
