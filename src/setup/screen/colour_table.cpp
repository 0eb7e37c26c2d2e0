/*
 * Fills the colour table, first with the opening values and later with one of three complete sets.
 */
#include "setup/screen/colour_table.h"

namespace {

// The columns follow the order of ColourEntry; the last, 24, is titleRight plus shadow (8 + 16).
constexpr std::array<std::array<uint8_t, 17>, kColourSetCount> kSets = {{
    {2, 14, 10, 15, 14, 11, 14, 7, 7, 1, 14, 1, 14, 0, 15, 15, 24},  // Summer
    {7, 15, 8, 0, 4, 15, 14, 7, 1, 11, 14, 1, 14, 0, 0, 15, 24},     // Winter
    {3, 11, 8, 1, 4, 15, 14, 7, 1, 15, 14, 1, 14, 0, 0, 15, 24},     // Marine
}};

}  // namespace

ColourTable ColourTable::opening() {
    ColourTable table;
    table[ColourEntry::windowBackground] = 4;
    table[ColourEntry::frame] = 14;
    table[ColourEntry::inputForeground] = 4;
    table[ColourEntry::monochromeInterior] = 7;
    table[ColourEntry::windowStyle] = window_style::noSaveUnder;
    return table;
}

void ColourTable::applySet(unsigned colourSet) {
    // All 17 entries are replaced, so the noSaveUnder style set by opening ends here.
    if (colourSet < kSets.size()) entries = kSets[colourSet];
}
