#pragma once
// The tools' way into the Hudson maintenance pass: the board table's settings and the run's clock.
#include <cstdint>

struct ToolsRun;

// Boards that two areas (or an area and a special board) were given: a configuration conflict.
void reportBoardConflicts(const ToolsRun& tools);
// flags: hudson_maint::k... ; board and toBoard for Delete, Undelete and Move. The exit code: 1 when sharing
// mode's new messages still wait for their merge (logged), else 0 (the pass's own failures end the run).
[[nodiscard]] int runHudsonPass(const ToolsRun& tools, uint32_t flags, uint16_t board = 0, uint16_t toBoard = 0);
