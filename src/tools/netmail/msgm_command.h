#pragma once
#include <string_view>

struct ToolsRun;

inline constexpr std::string_view kMsgMUsage =
    "Usage:\n\n    Tolkit MsgM [-net] [-sent] [-rcvd] [-pmail] [/N]\n\nOptions:\n\n"
    "    [-net]    Netmail directory\n    [-sent]   Sent messages directory\n"
    "    [-rcvd]   Received messages directory\n    [-pmail]  Personal mail directory\n\n"
    "Switches:\n\n    /N   Renumber messages";

// MsgM: renumbers the .MSG directories the options name, in their order, with /N.
int msgmCommand(ToolsRun& tools, int argc, char** argv);
