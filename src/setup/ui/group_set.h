#pragma once
// The group-set window: 26 groups "A"-"Z" with their names, switched in and out of a set.
#include <cstdint>
#include <span>
#include <string>

#include "setup/ui/ui_context.h"

// The new set (bit n = group "A" + n), -1 when cancelled with Esc, 0 when no window opens.
[[nodiscard]] int64_t selectGroupSet(UiContext& ui, uint32_t set, std::span<const std::string> groupNames);
// The key's effect on a set (letters switch, "+"/Ins all, "-"/Del none); pure.
uint32_t groupSetAfterKey(uint32_t set, uint16_t code);

// One group picked by its letter in the same window; Enter picks all groups when offered.
enum class GroupAll { offered, notOffered };
struct GroupPick {
    enum class Outcome { cancelled, group, all } outcome = Outcome::cancelled;
    int group = 0;  // 0 = "A"
};
// current: the group lit (0-25), any other value lights all.
GroupPick selectGroupLetter(UiContext& ui, int current, std::span<const std::string> groupNames, GroupAll all);
