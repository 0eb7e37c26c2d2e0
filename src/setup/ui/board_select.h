#pragma once
// The board number window: boards 1-200 in rows of 17, used ones dimmed, and "None".
#include <bitset>
#include <cstdint>
#include <optional>

#include "setup/ui/ui_context.h"

inline constexpr int kBoardCount = 200;
using UsedBoards = std::bitset<kBoardCount + 1>;  // bit n: board n is taken by another area

// The chosen board (0 = None), none on Esc. The caller clears the area's JAM base name when a
// board was chosen.
[[nodiscard]] std::optional<uint16_t> selectBoard(UiContext& ui, const UsedBoards& used, uint16_t current);
