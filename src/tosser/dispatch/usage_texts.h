/*
 * Holds the help texts of the tosser, one for the program and one for each command in the dispatch
 * table. tolvoMain prints the general text when the command word is absent or unknown, and a
 * command's own text when the argument after the word asks for help. The texts only inform: the
 * switches accepted are the letters in the table of command_frame.cpp, so a new switch needs a
 * change in both places.
 */
#pragma once
#include <string_view>

/* None of these texts ends in a newline, since printLine adds it. About is listed here although it
   has no table entry, because tolvoMain handles it before the lookup. */
inline constexpr std::string_view kGeneralUsage =
    "Usage:\n\n   Tolvo <command> [parameters]\n\nCommands:\n\n"
    "   About    Show some information about the program\n"
    "   Scan     Scan the message base for outgoing messages\n"
    "   Toss     Toss and forward incoming mailbundles\n"
    "   Import   Import netmail messages into the message base\n"
    "   Pack     Pack and compress outgoing netmail found in the netmail directory\n"
    "   Mgr      Only process AreaMgr requests\n\n"
    "Enter 'Tolvo <command> ?' for more information about [parameters]";

inline constexpr std::string_view kTossUsage =
    "Usage:\n\n    Tolvo Toss [/A] [/B]\n\nSwitches:\n\n"
    "    /A   Do not process AreaMgr requests\n"
    "    /B   Also scan bad message directory for valid echomail messages";

inline constexpr std::string_view kScanUsage =
    "Usage:\n\n    Tolvo Scan [/A] [/E] [/N] [/S]\n\nSwitches:\n\n"
    "    /A   Do not process AreaMgr requests\n"
    "    /E   Scan for echomail messages only\n"
    "    /N   Scan for netmail messages only\n"
    "    /H   Scan Hudson base only\n"
    "    /J   Scan JAM bases only\n"
    "    /S   Scan the entire message base (ignore EchoMail.bbs/JAM and NetMail.bbs)";

inline constexpr std::string_view kImportUsage =
    "Usage:\n\n    Tolvo Import [/A]\n\nSwitches:\n\n"
    "    /A   Do not process AreaMgr requests";

inline constexpr std::string_view kPackUsage =
    "Usage:\n\n    Tolvo Pack [<node> [<node> ...] [VIA <node>] [/A] [/C] [/H] [/O] [/I] [/L]]\n\nSwitches:\n\n"
    "    /A   Do not process AreaMgr requests\n\n"
    "    /C   Include messages with Crash status\n"
    "    /H   Include messages with Hold status\n"
    "    /O   Include orphaned messages\n\n"
    "    /I   Only pack messages that are in transit\n"
    "    /L   Only pack messages that originated on your system";

/* Agrees with the table, where Mgr has 0 as its allowed switches. */
inline constexpr std::string_view kMgrUsage = "Usage:\n\n    Tolvo Mgr\n\nSwitches:\n\n    None";
