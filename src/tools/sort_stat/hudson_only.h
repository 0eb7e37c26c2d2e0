#pragma once
// A system whose areas all keep their mail in JAM bases has no Hudson board for Sort and Stat to work on.
#include <string_view>

struct ToolsRun;

// Ends the run with exit code 232 when no area or special board uses the Hudson base.
void refuseWithoutHudsonBoards(const ToolsRun& tools, std::string_view command);
