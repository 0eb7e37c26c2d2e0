#pragma once
// How an item's value is shown, and the texts of the descriptor kinds.
#include <cstdint>
#include <span>
#include <string>

#include "setup/ui/menu.h"

std::string itemValueText(const MenuItem& item);
// "Yes"/"No" marks for flags: "x" flag, "o" not-flag, "-" neither, for the eight flags of a set.
std::string flagMarks(const FlagField& field);
// Flag key 1-8 on a set: toggles, or cycles not set -> flag -> not-flag -> not set.
void cycleFlag(FlagField& field, int bit, bool toggleOnly);
// "A".."Z" for the groups in a set (bit n = group "A" + n).
std::string groupSetText(uint32_t set);
// "M" for the main address, "1"-"9" and "A"-"V" for AKA 1-31.
std::string akaSetText(uint32_t set);
// "%-4u" or "None".
std::string boardText(uint16_t board);
