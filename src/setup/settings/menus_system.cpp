// The menus under "System info": Miscellaneous (system), Directories, Logging and Internet settings.
#include "config/config_options.h"
#include "setup/settings/setting_rows.h"

namespace {

// The AutoExport menu keeps four more flags in this same field, written there as plain masks. A
// new general option must therefore stay clear of 0x0080, 0x0100, 0x0200 and 0x0800, besides the
// kGen bits used below.
constexpr size_t kGen = SETTING_FIELD(genOptions);
constexpr size_t kLog = SETTING_FIELD(logMask);

// The limit of 47 characters is set apart from the field size, so a change to one does not alter
// the other.
ItemRow directoryItem(std::string_view label, size_t offset, std::string_view help) {
    return textItem(ItemType::directory, label, 0, offset, kPathFieldSize, 47, help);
}

// "Max exports" runs from 64 to 256. Its three digits alone would admit 999, so the maximum has to
// be given, and the minimum of 64 rules out 0. "Active time out" leaves the minimum out, because 0
// has a meaning there: keep waiting.
MenuRows miscellaneousSystemMenu() {
    // This id is what sets the menu apart from the one for miscellaneous options, which has the
    // same title.
    return {MenuId::miscellaneousSystem,
            "Miscellaneous",
            {
                blankRow(),
                numberItem("Max exports", 0, SETTING_FIELD(maxExports), 3,
                           "The max number of export addresses that can be used in the Area Manager (>= 64)", 256, 64),
                yesNoItem("Tolvo MT aware", 0, kGen, kGenTolvoMtAware,
                          "Let Tolvo return time slices in Multi Tasking environments (SLOWS TOLVO DOWN!)"),
                yesNoItem("Tolkit MT aware", 0, kGen, kGenTolkitMtAware,
                          "Let Tolkit return time slices in Multi Tasking environments (SLOWS TOLKIT DOWN!)"),
                numberItem("Active time out", 0, SETTING_FIELD(activeTimeOut), 3,
                           "How long Tolvo should wait for another copy to finish, 0 = keep waiting", 999),
                yesNoItem("Control codes", 0, kGen, kGenControlCodes,
                          "Allow control codes (ASCII 1-26) in area descriptions (use at your own risk)"),
                blankRow(),
                yesNoItem("Monochrome", 0, kGen, kGenMonochrome,
                          "Do not use color even if a color card is detected (same as /M switch)"),
                choiceItem("Color set", 0, SETTING_FIELD(colorSet), ChoiceId::colorSet,
                           "Color set used by Tolconf (has no effect in monochrome mode)"),
            }};
}

// The blank row divides the list: the six directories above it are part of the normal mail flow,
// and the five below it are marked optional in their help. A directory that may be left empty
// belongs below, with "(optional)" in its help, since nothing else in the row tells the sysop so.
MenuRows directoriesMenu() {
    return {
        MenuId::directories,
        "Directories",
        {
            directoryItem("Message base", SETTING_FIELD(messageBasePath),
                          "Where the RemoteAccess/SuperBBS/QuickBBS/TAG message base files are located"),
            directoryItem("Netmail", SETTING_FIELD(netmailPath), "Where the netmail messages are stored"),
            directoryItem("Incoming mail", SETTING_FIELD(inboundPath), "Where the incoming mailbundles are stored"),
            directoryItem("Outgoing mail", SETTING_FIELD(outboundPath), "Where the outgoing mailbundles are stored"),
            directoryItem("Incoming backup", SETTING_FIELD(inboundBackupPath),
                          "Where backups of the incoming pkt files are stored"),
            directoryItem("Outgoing backup", SETTING_FIELD(outboundBackupPath),
                          "Where backups of the outgoing mail files are stored"),
            blankRow(),
            directoryItem("Local PKTs", SETTING_FIELD(localPktPath),
                          "Used for local programs that generate PKT files with bad address info (optional)"),
            directoryItem("Sent netmail", SETTING_FIELD(sentNetmailPath),
                          "Where sent netmail messages are moved to (optional)"),
            directoryItem("Received netmail", SETTING_FIELD(rcvdNetmailPath),
                          "Where received netmail messages are moved to (optional)"),
            directoryItem("Sent echomail", SETTING_FIELD(sentEchoPath),
                          "Where sent echomail messages are copied to (optional)"),
            directoryItem("Semaphore", SETTING_FIELD(semaphorePath),
                          "Where the rescan semaphore files of your mailer should be created (optional)"),
        }};
}

// Each log category is one bit of logMask, and the rows follow the screen, not the bit order. The
// masks in use are all different, and 0x4000 is the one bit of the sixteen without a row. "DEBUG:
// log all" has a bit of its own and leaves the others alone: 0x0003 becomes 0x8003 when it is
// switched on, and 0x0003 again when it is switched off.
MenuRows loggingMenu() {
    // For files that Tolvo writes, which need not exist yet when the name is entered. "Ftscprod
    // file" is built directly because it names a file to be read and so has the type existingFile.
    auto fileName = [](std::string_view label, size_t offset, std::string_view help) {
        return textItem(ItemType::pathName, label, 0, offset, kPathFieldSize, 47, help);
    };
    // Fixes the field, so that a row gives just its column and mask. The mask is 16 bits wide,
    // which makes 0x8000 the highest category possible.
    auto logBit = [](std::string_view label, int column, uint16_t bit, std::string_view help) {
        return yesNoItem(label, column, kLog, bit, help);
    };
    // "Extended info" refines "Inbound packet info", the item above it in the left column, and not
    // "Program execution", which comes just before it in the list but stands at column 32.
    return {
        MenuId::logging,
        "Logging",
        {
            choiceItem("Log style", 0, SETTING_FIELD(logStyle), ChoiceId::logStyle,
                       "Which log file format should be used"),
            fileName("Log file name", SETTING_FIELD(logFileName), "Name of the Tolvo log file"),
            fileName("AreaMgr log", SETTING_FIELD(areaMgrLogName), "Name of the AreaMgr log file"),
            fileName("Toss summary", SETTING_FIELD(tossSummaryFile), "Name of the Toss Summary log file"),
            textItem(ItemType::existingFile, "Ftscprod file", 0, SETTING_FIELD(ftscprodFile), kPathFieldSize, 47,
                     "Use this file instead of the internal list of ftscprod codes and names"),
            blankRow(),
            logBit("Inbound activities", 0, 0x0001, "Log inbound activities such as decompressing files"),
            logBit("Unexpected pwd", 32, 0x0010, "Log unexpected packet passwords"),
            logBit("Outbound activities", 0, 0x0002, "Log outbound activities such created and updated mail files"),
            logBit("Moving Sent/Rcvd mail", 32, 0x0020, "Log moving of Sent and Received netmail"),
            logBit("Pack routing", 0, 0x0080, "Log netmail packing information"),
            logBit("Outbound echomail", 32, 0x0200, "Log outbound echomail activity"),
            logBit("Netmail import", 0, 0x0400, "Log netmail import information"),
            logBit("Netmail export", 32, 0x0800, "Log netmail export information"),
            logBit("Tolvo statistics", 0, 0x0040, "Log Tolvo's statistics"),
            logBit("Message base info", 32, 0x0100, "Log message base information"),
            logBit("Inbound packet info", 0, 0x0004, "Log inbound mail packet filenames and origin/destination nodes"),
            logBit("Program execution", 32, 0x2000,
                   "Log information about programs being started (e.g. compression programs)"),
            under(logBit("Extended info", 0, 0x0008,
                         "Log extended packet info, such as program name, type, size, date and time")),
            logBit("File open errors", 32, 0x1000,
                   "Log info about files that could not be opened by Tolvo (NOT ALWAYS REAL ERRORS!)"),
            logBit("DEBUG: log all", 0, 0x8000, "Log all information without losing your custom settings"),
        }};
}

// Both texts have the type textNoBlank, unlike the names in other menus, since neither an email
// address nor a server name is written with blanks. Their fields are 57 bytes for at most 56
// characters.
MenuRows internetMenu() {
    return {MenuId::internet,
            "Internet settings",
            {
                yesNoItem("Send smtp", 0, SETTING_FIELD(internetOptions), kInternetSendSmtp,
                          "Send mail directly from Tolvo if possible"),
                textItem(ItemType::textNoBlank, "Email address", 0, SETTING_FIELD(emailAddress), 57, 56,
                         "Email address that will be used as the sender address"),
                textItem(ItemType::textNoBlank, "SMTP server", 0, SETTING_FIELD(smtpServer), 57, 56,
                         "SMTP server that Tolvo can use to send Internet mail"),
            }};
}

}  // namespace

// The System info menu leads to these four by id; its two other submenus, for the archivers, come
// from archiverMenus.
std::vector<MenuRows> systemMenus() {
    return {miscellaneousSystemMenu(), directoriesMenu(), loggingMenu(), internetMenu()};
}
