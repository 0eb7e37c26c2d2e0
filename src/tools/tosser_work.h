#pragma once
// Work an interrupted TolvoW64 run left for its next run to finish: its recovery goes by the sizes and places of
// the bases it recorded, which a tool's rewrite would change under it.
#include <string_view>

struct ToolsRun;

// What the command rewrites: the bases (the tosser's journals matter), or the Hudson base in a new order (sharing
// mode's set of new messages matters too: its merge appends behind the numbers it knew, and a merge cut short
// cuts the real files back to their sizes).
enum class TosserWork { journals, journalsAndHudsonMerge };

// True, with the reason logged ("... run TolvoW64 first, then <command>"), when such work is left; the command
// then stops. The appends of a tool killed in the Hudson base are undone here (true only when that fails).
[[nodiscard]] bool tosserWorkLeft(const ToolsRun& tools, std::string_view command, TosserWork what);
// The Hudson part alone: the set of new messages not merged yet, or the journal of a merge cut short.
[[nodiscard]] bool hudsonMergeLeft(const ToolsRun& tools, std::string_view command);
