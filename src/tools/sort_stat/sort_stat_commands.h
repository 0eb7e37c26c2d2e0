#pragma once
// Sort and Stat: the two commands of the tools that work on the Hudson base alone.
#include <string_view>

struct ToolsRun;

inline constexpr std::string_view kSortUsage =
    "Usage:\n\n    Tolkit Sort [/A]\n\nSwitches:\n\n    /A   Sort ALL messages\n"
    "         WARNING: It is NOT possible to sort all messages\n"
    "         and still have correct lastread pointers!";
inline constexpr std::string_view kStatUsage = "Usage:\n\n    Tolkit Stat\n";

// Sorts the messages no user has read yet (all with /A) and rebuilds the reply chains.
int sortCommand(ToolsRun& tools, int argc, char** argv);
// Prints counts and sizes of the base; changes nothing.
int statCommand(ToolsRun& tools, int argc, char** argv);
