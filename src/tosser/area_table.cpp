/*
 * Areas and origin texts are kept in lists with a lookup map beside each. The maps hold list
 * positions, so list and map must grow and be cleared together.
 */
#include "tosser/area_table.h"

#include "common/ascii_case.h"

std::string upperTag(std::string_view tag)
{
    std::string upper(tag);
    for (char& c : upper) c = toUpperAscii(c);
    return upper;
}

AreaEntry* AreaTable::findArea(std::string_view tag)
{
    auto it = byTag.find(upperTag(tag));
    return it == byTag.end() ? nullptr : &areas[it->second];
}

AreaEntry& AreaTable::addArea(AreaEntry entry)
{
    // Has to come before the push_back, while size() is still the position the new entry will get.
    byTag.emplace(upperTag(entry.areaTag), static_cast<uint16_t>(areas.size()));
    areas.push_back(std::move(entry));
    return areas.back();
}

uint16_t AreaTable::storeOriginText(std::string_view text)
{
    auto [it, added] = originIndex_.emplace(std::string(text), static_cast<uint16_t>(originTexts.size()));
    if (added) originTexts.emplace_back(text);
    return it->second;
}

void AreaTable::clear()
{
    areas.clear();
    links.clear();
    originTexts.clear();
    originIndex_.clear();
    byTag.clear();
}
