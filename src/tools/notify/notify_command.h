#pragma once
#include <string_view>

struct ToolsRun;

inline constexpr std::string_view kNotifyUsage =
    "Usage:\n\n    Tolkit Notify [<node> [<node> ...] [/A|/N]\n\n"
    "    [<node>]  Node number(s) of systems to send reports to.\n"
    "              Wildcards are allowed. If omitted, * (all nodes) is assumed.\n"
    "              If wildcards are used, only qualified nodes that are marked\n"
    "              in the Node Manager will receive a notify message.\n\n"
    "Switches:\n\n    /A   Send Area Status report\n    /N   Send Node Status report";

// Notify: node status (/N) and area status (/A) reports by netmail to the nodes the masks select.
int notifyCommand(ToolsRun& tools, int argc, char** argv);
