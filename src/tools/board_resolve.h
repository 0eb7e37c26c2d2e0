#pragma once
// A board argument of the tools' commands: a Hudson area tag, a JAM area tag, or one of the pseudo names of the
// special boards ("@netm", "@net1".."@net31", "@bad", "@dup", "@rec").
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/records/area_record.h"
#include "msgbase/message_base.h"

struct ToolsRun;

struct ResolvedBoard {
    BaseLocation location;           // hudson with its board (0 for an unset netmail board), or the JAM base
    uint8_t aka = 0;                 // the area's origin AKA, the pseudo name's AKA, 0 for the special boards
    std::optional<AreaRecord> area;  // the record when the text was an area tag
    [[nodiscard]] bool isJam() const { return location.kind == BaseKind::jam; }
};

// Looks the text up as a name (a number is never taken as a board here). Ends the run with exit code 4 on "Can't
// open areas file", "Pass-through area is not allowed" and "Bad or missing area tag".
ResolvedBoard resolveBoard(const ToolsRun& tools, std::string_view text);
// The same, but a number 1..200 is that Hudson board (with AKA 0).
ResolvedBoard resolveBoardArgument(const ToolsRun& tools, std::string_view text);
// The Hudson board of a resolved name for a command that needs one: a netmail pseudo name whose AKA has no board
// ends the run with "Bad or missing area tag" (exit code 4).
uint16_t requireHudsonBoard(const ResolvedBoard& resolved);
