#pragma once
#include <string_view>

struct ToolsRun;

inline constexpr std::string_view kPostUsage =
    "Usage:\n\n    Tolkit Post <file>|- <area tag> [options] [/C] [/D] [/H] [/P]\n\nOptions with defaults:\n\n"
    "    -from    SysOp name as defined in Tolset\n    -to      'All'\n    -subj    <file name>\n"
    "    -dest    <node number> (netmail only)\n    -aka     Board dependant\n"
    "    -kludge  Add given kludge to mail. No default, can be given multiple times\n\nSwitches:\n"
    "    /C  Crash status  (netmail only)     /R  File request       (netmail only)\n"
    "    /H  Hold status   (netmail only)     /F  File attach        (netmail only)\n"
    "    /D  Direct status (netmail only)     /E  Erase sent file    (file attach)\n"
    "    /K  Kill/sent     (netmail only)     /T  Truncate sent file (file attach)\n"
    "    /P  Private status";

// Post: a text file or standard input as one message in an area's base or the netmail directory.
int postCommand(ToolsRun& tools, int argc, char** argv);
