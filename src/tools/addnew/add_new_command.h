#pragma once
#include <string_view>

struct ToolsRun;

inline constexpr std::string_view kAddNewUsage =
    "Usage:\n\n    Tolkit AddNew [/A]\n\nSwitches:\n\n    /A  AutoExport external config files";

// AddNew: the areas the tosser found unconfigured (tolvo.bde) become areas of tolvo.ar, made from the area
// defaults; /A writes the other programs' area files afterwards.
int addNewCommand(ToolsRun& tools, int argc, char** argv);
