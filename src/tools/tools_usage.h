/*
 * Keeps the general usage text and those of five commands as constants that the command table and
 * runCommand print. The general text is also taken apart for --help, so its layout matters to code
 * and not only to the reader.
 */
#pragma once
#include <string>
#include <string_view>

/* toolsHelp relies on this form: About is the first command, each command line starts with three
   blanks followed by the word and a blank, and an empty line precedes "Enter". A new command goes
   between these marks, spelled as in the command table; otherwise --help can't tell whether it is
   available. */
inline constexpr std::string_view kToolsUsage =
    "Usage:   Tolkit <command> [parameters]\n\nCommands:\n\n"
    "   About     Print program info\n"
    "   Maint     Message base maintenance (also updates reply chains)\n"
    "   Delete    Delete all messages in one board\n"
    "   Undelete  Undelete all messages in one board           (Hudson only)\n"
    "   Export    Export messages in a board to a text file    (Hudson only)\n"
    "   Move      Move messages from one board to another      (Hudson only)\n"
    "   Sort      Sorts messages in the message base           (Hudson only)\n"
    "   Stat      Generate message base statistics             (Hudson only)\n"
    "   Post      Post a file as a netmail or echomail message\n"
    "   Notify    Send a status message to selected nodes\n"
    "   MsgM      *.MSG maintenance\n"
    "   AddNew    Add new areas found during Tolvo Toss\n\n"
    "Enter 'Tolkit <command> ?' for more information about [parameters]";

/* Ends without a newline, like the other texts here, because runCommand adds one when it prints
   them. */
inline constexpr std::string_view kMaintUsage =
    "Usage:   Tolkit Maint [JAM areas][/H][/J][/Q][/C][/D][/N][/P][/R][/T][/U][/X]\n"
    "Switches:                                                        [/B][/F][/O]\n"
    "    /H   Process Hudson base only\n"
    "    /J   Process JAM message bases only\n"
    "    /Q   Process only modified JAM areas\n"
    "    /C   reCover messages in undefined boards (Hudson only)\n"
    "    /D   Delete messages using the information in the Area Manager\n"
    "    /N   reNumber the message base (Hudson only)\n"
    "    /P   Pack (remove deleted messages) (Hudson only)\n"
    "    /R   Remove \"Re:\" from subject lines\n"
    "    /T   Fix bad text length info in MsgHdr.BBS (Hudson only)\n"
    "    /U   Undelete all deleted messages in all boards (Hudson only)\n"
    "    /X   Delete messages with bad dates or bad board numbers (Hudson only)\n\n"
    "    /B   keep .Bak files      (only in combination with /P)\n"
    "    /F   Force overwrite mode (only in combination with /P, Hudson only)\n"
    "    /O   Overwrite existing message base only if short on disk space\n"
    "                              (only in combination with /P, Hudson only)";

/* Shown when the argument behind the command asks for usage, which happens before the
   configuration is read, so these texts can be had without a working setup. */
inline constexpr std::string_view kDeleteUsage = "Usage:\n\n    Tolkit Delete <board>\n";
inline constexpr std::string_view kUndeleteUsage = "Usage:\n\n    Tolkit Undelete <board>\n";
inline constexpr std::string_view kMoveUsage = "Usage:\n\n    Tolkit Move <old board> <new board>\n";

/* The letters are independent of those of Maint: /D omits the date line here but deletes messages
   there, and /P leaves out private messages here but packs there. */
inline constexpr std::string_view kExportUsage =
    "Usage:\n\n    Tolkit Export <area name> <file name> [/D] [/F] [/T] [/S] [/X] [/P] [/K]\n\n"
    "    <area tag>   Name of the area to export\n"
    "    <file name>  Name of file to export messages to\n\n"
    "Switches:\n\n"
    "    /D           Omit 'Date' line\n"
    "    /F           Omit 'From' line\n"
    "    /T           Omit 'To' line\n"
    "    /S           Omit 'Subject' line\n"
    "    /X           Omit message text\n"
    "    /P           Exclude private messages\n"
    "    /K           Show kludges";
