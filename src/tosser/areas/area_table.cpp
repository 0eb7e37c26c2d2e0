/*
 * Keeps the areas in one vector and finds them through indexes by tag and by board. Both indexes
 * hold positions, so areas may only be appended or cleared together; pointers handed out by the
 * lookups can become invalid when another area is added.
 */
#include "tosser/areas/area_table.h"

#include "common/text/ascii_case.h"

std::string upperTag(std::string_view tag) {
    std::string upper(tag);
    for (char& c : upper) c = toUpperAscii(c);
    return upper;
}

AreaEntry* AreaTable::findArea(std::string_view tag) {
    auto it = byTag.find(upperTag(tag));
    return it == byTag.end() ? nullptr : &areas[it->second];
}

std::array<int16_t, kMaxBoard + 1> AreaTable::emptyBoards() {
    std::array<int16_t, kMaxBoard + 1> boards;
    // Position 0 is a real area, so -1 stands for a board without one.
    boards.fill(-1);
    return boards;
}

AreaEntry* AreaTable::findBoardArea(uint16_t board) {
    if (board == 0 || board > kMaxBoard || byBoard_[board] < 0) return nullptr;
    return &areas[static_cast<size_t>(byBoard_[board])];
}

AreaEntry& AreaTable::addArea(AreaEntry entry) {
    // The first area keeps its board and its tag; later duplicates are stored but not found by
    // these lookups. Positions are taken before the append, when size() is still the new index.
    if (entry.board != 0 && entry.board <= kMaxBoard && byBoard_[entry.board] < 0)
        byBoard_[entry.board] = static_cast<int16_t>(areas.size());
    byTag.emplace(upperTag(entry.areaTag), static_cast<uint16_t>(areas.size()));
    areas.push_back(std::move(entry));
    return areas.back();
}

uint16_t AreaTable::storeOriginText(std::string_view text) {
    // The current size is used only if the text is new: "A", "B", "A" return 0, 1, 0.
    auto [it, added] = originIndex_.emplace(std::string(text), static_cast<uint16_t>(originTexts.size()));
    if (added) originTexts.emplace_back(text);
    return it->second;
}

void AreaTable::clear() {
    areas.clear();
    links.clear();
    originTexts.clear();
    originIndex_.clear();
    byTag.clear();
    byBoard_ = emptyBoards();
}
