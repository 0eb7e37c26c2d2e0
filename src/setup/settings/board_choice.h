#pragma once
// Choosing the bad, duplicate and recovery boards and the netmail boards: which boards count
// as taken for each.
#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "setup/settings/setting_rows.h"
#include "setup/ui/board_select.h"
#include "setup/ui/ui_context.h"

// The index of a system board item.
inline constexpr int kBadBoardIndex = 0;
inline constexpr int kDupBoardIndex = 1;
inline constexpr int kRecoveryBoardIndex = 2;

// Hudson boards and board codes of the areas in tolvo.ar (none when it cannot be read).
UsedBoards boardsOfAreas(const std::string& systemDir, unsigned maxExports);

// The boards an item may not take, besides those of the areas.
UsedBoards boardsTakenFor(const ConfigRecord& cfg, BoardRole role, int index);
