// The option menus under "Miscellaneous": General, Message base, Mail, Mgr options,
// Ping/trace options and Personal mail.
#include "config/config_options.h"
#include "setup/settings/board_choice.h"
#include "setup/settings/setting_rows.h"

namespace {

// Each of these is the byte offset of a whole options field in the configuration record; a yes/no
// row needs such an offset and a bit to find its setting. The field follows from where the bit is
// stored and not from the menu: "Busy flags" is a kMail bit shown under General, and "include Sent
// mail" is a kMb bit shown under Personal mail.
constexpr size_t kMb = SETTING_FIELD(mbOptions);
constexpr size_t kMail = SETTING_FIELD(mailOptions);
constexpr size_t kMgr = SETTING_FIELD(mgrOptions);
// The bits of this field turn functions off, so its rows use yesNoInvertedItem instead of
// yesNoItem.
constexpr size_t kPing = SETTING_FIELD(pingOptions);

// Rows wrapped in under refine the item above them: "Busy flags" goes with "Mailer", "Custom" with
// "Tearline". A choice row stores the value of the chosen entry, not its place in the list:
// "RemoteAccess 2.00/2.02" is the second BBS program and stores 4. Text rows give the field size
// and then a character limit one lower, as 36 and 35 for the SysOp name.
MenuRows generalMenu() {
    // The braces fill MenuRows in order: id, title, rows. The id has to match the one named by the
    // submenu row that leads here.
    return {
        MenuId::general,
        "General",
        {
            textItem(ItemType::text, "SysOp name", 0, SETTING_FIELD(sysopName), 36, 35, "Name of the SysOp"),
            blankRow(),
            choiceItem("Mailer", 0, SETTING_FIELD(mailer), ChoiceId::mailer, "Mailer used"),
            under(yesNoItem("Busy flags", 0, kMail, kMailBusyFlags, "Create busy flags when mail is being compressed")),
            choiceItem("BBS program", 0, SETTING_FIELD(bbsProgram), ChoiceId::bbsProgram,
                       "BBS program program used (used by AutoExport)"),
            blankRow(),
            choiceItem("Tearline", 0, SETTING_FIELD(tearType), ChoiceId::tearType, "Tearline type"),
            under(textItem(ItemType::text, "Custom", 0, SETTING_FIELD(customTear), 25, 24, "Custom tearline")),
            yesNoItem("ReTear", 0, kMb, kMbReTear, "Replace an existing tear line"),
        }};
}

// Two columns, at 0 and 32, with the items listed across the screen and not topic by topic. The
// three board rows share the role system and are told apart by their index, so each index must
// stay with its own field: 1 belongs to dupBoard. The role is needed as well, because the netmail
// rows use the same numbers for AKAs: 1 with the role netmail is AKA 1. boardsTakenFor takes the
// same pair of role and index.
MenuRows messageBaseMenu() {
    // "AutoRenumber" needs its maximum because five digits alone would admit 99999; 32767 is the
    // highest signed 16-bit number. "Use subject" refines "Sort new messages", two entries
    // earlier: "Scan always" between them stands in the other column. The row "Netmail boards"
    // holds just an id; the menu behind it comes from listMenus.
    return {MenuId::messageBase,
            "Message base",
            {
                subMenuItem("Netmail boards", 0, MenuId::netmailBoards, "Netmail boards in the message base"),
                yesNoItem("Check dupe net boards", 32, kMb, kMbCheckDupeNetBoards,
                          "Check if a netmail board is already used for another AKA when entering a board #"),
                boardItem("Bad message board", 0, SETTING_FIELD(badBoard), BoardRole::system, kBadBoardIndex,
                          "Where the bad messages are stored"),
                yesNoItem("Imp. netmail to SysOp", 32, kMb, kMbImportNetmailToSysop,
                          "Import netmail messages to the SysOp into the message base"),
                boardItem("Dupl. message board", 0, SETTING_FIELD(dupBoard), BoardRole::system, kDupBoardIndex,
                          "Where the duplicate messages are stored"),
                yesNoItem("Remove 'Re:'", 32, kMb, kMbRemoveRe,
                          "Remove 'Re:' from subject when importing messages into the message base"),
                boardItem("Recovery board", 0, SETTING_FIELD(recoveryBoard), BoardRole::system, kRecoveryBoardIndex,
                          "Where messages in undefined boards are moved to"),
                yesNoItem("Remove soft cr", 32, kMb, kMbRemoveSoftCr, "Remove soft cr's when exporting messages"),
                numberItem("AutoRenumber", 0, SETTING_FIELD(autoRenumber), 5,
                           "Highest msg number before Tolkit Maint will automatically renumber the msg base", 32767),
                yesNoItem("Remove lf", 32, kMb, kMbRemoveLf, "Remove linefeeds when exporting messages"),
                blankRow(),
                yesNoItem("Update text after Scan", 32, kMb, kMbUpdateTextAfterScan,
                          "Update the text of a scanned message in the message base with PATH and SEEN-BY"),
                blankRow(),
                yesNoItem("Update reply chains", 0, kMb, kMbUpdateReplyChains,
                          "Update reply chains after messages have been tossed into the message base"),
                yesNoItem("Sort new messages", 0, kMb, kMbSortNewMessages,
                          "Sort the messages that have been tossed into the message base"),
                yesNoItem("Scan always", 32, kMb, kMbScanAlways, "Do not use ECHOMAIL.BBS or NETMAIL.BBS"),
                under(yesNoItem("Use subject", 0, kMb, kMbSortUseSubject,
                                "Apart from time/date also use the subject to sort")),
                yesNoItem("Quick toss", 32, kMb, kMbQuickToss,
                          "Do not update message base directory entries after tossing a packet"),
                blankRow(),
                textItem(ItemType::pathName, "Tossed Areas List", 0, SETTING_FIELD(tossedAreasList), kPathFieldSize, 45,
                         "List of echomail areas in which mail has been tossed"),
            }};
}

// Two columns, at 0 and 28. An item wrapped in under belongs to the one above it in its own
// column, which need not be the entry before it in this list: "Dup recs" follows "Ext. bundle
// names" here but refines "Dupe detection". Moving an entry can therefore part it from the item it
// refines, so check both columns after a change.
MenuRows mailMenu() {
    // A number row takes its maximum first and then an optional minimum. "Max message size" is the
    // one row here with both, 9999 and 45, so 0 is outside its range. For the old message age, the
    // PKT and bundle sizes and the number of net messages, 0 means no limit. "Dup recs" counts in
    // units of 1024: 8 stands for 8192 messages.
    return {MenuId::mail,
            "Mail",
            {
                yesNoItem("Never use ARCmail", 0, kMail, kMailNeverUseArcmail,
                          "Never use the ARCmail 0.60 naming convention"),
                yesNoItem("Dupe detection", 28, kMail, kMailDupeDetection, "Detect and remove duplicate messages"),
                under(yesNoItem("Out-of-zone", 0, kMail, kMailOutOfZone,
                                "Use ARCmail 0.60 naming convention for out-of-zone mail")),
                under(yesNoItem("Ignore MSGID", 28, kMail, kMailIgnoreMsgId, "Do not use MSGIDs for dupe detection")),
                yesNoItem("Ext. bundle names", 0, kMail, kMailExtBundleNames,
                          "Use 0-Z in stead of only 0-9 for mail bundle name extensions"),
                under(numberItem("Dup recs (x1024)", 28, SETTING_FIELD(dupRecsK), 4,
                                 "Number of messages x 1024 of which dup checking information is stored", 9999)),
                yesNoItem("Check PKT dest", 0, kMail, kMailCheckPktDest,
                          "Only toss PKT files that are addressed to one of your AKAs"),
                numberItem("Max message size (kb)", 28, SETTING_FIELD(maxMsgSizeKb), 4,
                           "Maximum size of a message in kilobytes (45-9999) / 32-bit versions only!", 9999, 45),
                blankRow(),
                numberItem("Old message    (days)", 28, SETTING_FIELD(oldMsgDays), 4,
                           "Msgs older then the specified number of days are tossed to the bad area (0=Off)", 9999),
                numberItem("Max PKT size (kb)", 0, SETTING_FIELD(maxPktSizeKb), 4,
                           "Maximum size of a PKT file in kilobytes (1-9999, 0 = no maximum)", 9999),
                numberItem("Max net msgs", 28, SETTING_FIELD(maxNetMsgs), 4,
                           "Max allowed number of net msgs in one packet when tossing (1-9999, 0 = no max)", 9999),
                numberItem("Max bundle size (kb)", 0, SETTING_FIELD(maxBundleSizeKb), 4,
                           "Maximum size of a mail bundle in kilobytes (1-9999, 0 = no maximum)", 9999),
                yesNoItem("Keep exported netmail", 28, kMail, kMailKeepExportedNetmail,
                          "Keep exported .MSG netmail after they have been sent"),
                yesNoItem("Kill empty netmail", 0, kMail, kMailKillEmptyNetmail, "Kill empty netmail messages"),
                yesNoItem("Remove netmail kludges", 28, kMail, kMailRemoveNetmailKludges,
                          "Remove INTL, FMPT and TOPT kludges from forwarded echomail messages"),
                yesNoItem("Kill bad ARCmail msg", 0, kMail, kMailKillBadArcmail,
                          "Kill ARCmail messages of which the attached file is missing"),
                yesNoItem("Set Pvt on import", 28, kMail, kMailSetPvtOnImport,
                          "Set private status on all imported netmail messages"),
                yesNoItem("No point in PATH", 0, kMail, kMailNoPointInPath,
                          "Do not add the node number of the boss to the PATH kludge on point systems"),
                yesNoItem("Daily mailbundles", 28, kMail, kMailDailyBundles, "Create a new mail bundle every day"),
            }};
}

// The yes/no rows are all bits of mgrOptions; "Def. rescan size" has a field of its own, where 0
// means no maximum. Each "Allow" row has its own bit, so one command can be permitted without the
// others. The exception is "Allow %ACTIVE", whose single bit covers both %ACTIVE and %PASSIVE.
MenuRows mgrMenu() {
    return {MenuId::mgrOptions,
            "Mgr options",
            {
                blankRow(),
                yesNoItem("Keep requests", 0, kMgr, kMgrKeepRequests,
                          "Don't kill AreaMgr requests after they have been processed"),
                yesNoItem("Keep receipts", 0, kMgr, kMgrKeepReceipts,
                          "Don't kill AreaMgr receipts after they have been sent"),
                yesNoItem("Uplink Areas List", 0, kMgr, kMgrUplinkAreasList,
                          "Also send list of areas available from Uplinks (BCL only) when %LIST cmd is used"),
                numberItem("Def. rescan size", 0, SETTING_FIELD(defRescanSize), 4,
                           "Default number of messages rescanned with rescan request (1-9999, 0 = no max)", 9999),
                yesNoItem("Allow %PASSWORD", 0, kMgr, kMgrAllowPassword,
                          "Allow nodes to use %PASSWORD to change their AreaMgr password"),
                yesNoItem("Allow %PKTPWD", 0, kMgr, kMgrAllowPktPwd,
                          "Allow nodes to use %PKTPWD to change their packet password"),
                yesNoItem("Allow %ACTIVE", 0, kMgr, kMgrAllowActive, "Allow nodes to use %ACTIVE and %PASSIVE"),
                yesNoItem("Allow %COMPRESSION", 0, kMgr, kMgrAllowCompression,
                          "Allow nodes to use %COMPRESSION to change the compression type"),
                yesNoItem("Allow %NOTIFY", 0, kMgr, kMgrAllowNotify, "Allow nodes to use %NOTIFY ON|OFF"),
                yesNoItem("Allow %AUTOBCL", 0, kMgr, kMgrAllowAutoBcl, "Allow nodes to use %AUTOBCL"),
                yesNoItem("Allow %+ALL", 0, kMgr, kMgrAllowPlusAll, "Allow nodes to use %+ALL"),
                yesNoItem("Auto-disconnect", 0, kMgr, kMgrAutoDisconnect,
                          "Automatically disconnect passthru areas with only one link"),
            }};
}

// The labels ask whether a function is on, while the stored bits say that it is off, and the
// inverted rows turn one into the other. With no bits set, all five rows read Yes; answering No to
// "Enable TRACE" sets kPingBitNoTrace. A plain yesNoItem here would show and store the opposite,
// and a new row needs a bit with the same "off" meaning.
MenuRows pingTraceMenu() {
    return {MenuId::pingTrace,
            "Ping/trace options",
            {
                blankRow(),
                yesNoInvertedItem("Enable PING", 0, kPing, kPingBitNoPing, "Enable the PING function"),
                yesNoInvertedItem("Enable TRACE", 0, kPing, kPingBitNoTrace, "Enable the TRACE function"),
                yesNoInvertedItem("Keep PING requests", 0, kPing, kPingBitNoKeepPingRequests,
                                  "Keep a copy of PING request messages after processing"),
                yesNoInvertedItem("Keep PING responses", 0, kPing, kPingBitNoKeepPingResponses,
                                  "Keep a copy of PING response messages after they have been sent"),
                yesNoInvertedItem("Keep TRACE responses", 0, kPing, kPingBitNoKeepTraceResponses,
                                  "Keep a copy of TRACE response messages after they have been sent"),
            }};
}

// Both topics refine the mail path above them, and each has a 16-byte field with room for 15
// characters. The remaining yes/no rows take their bits from two different fields, so the offset
// and the bit have to be changed together. "Users" leads to a menu from listMenus with one name
// per row.
MenuRows personalMailMenu() {
    // Passed for both topics, so that they are entered under the same rule; the mail path goes
    // without it.
    constexpr uint16_t upper = item_flag::upperCase;
    return {
        MenuId::personalMail,
        "Personal mail",
        {
            textItem(ItemType::directory, "Pers. mail path", 0, SETTING_FIELD(persMailPath), kPathFieldSize, 47,
                     "Where copies of echo messages directed to the SysOp will be stored (optional)"),
            under(textItem(ItemType::text, "Topic 1", 0, SETTING_FIELD(topic1), 16, 15,
                           "Scan subject line of messages for a topic", upper)),
            under(textItem(ItemType::text, "Topic 2", 0, SETTING_FIELD(topic2), 16, 15,
                           "Scan subject line of messages for a topic", upper)),
            yesNoItem("Include netmail", 0, kMail, kMailIncludeNetmail, "Also scan netmail messages for personal mail"),
            yesNoItem("include Sent mail", 0, kMb, kMbIncludeSentMail, "Include messages sent by the SysOp"),
            yesNoItem("New mail warning", 0, kMail, kMailNewMailWarning,
                      "Let Tolvo send you a netmail message when new personal messages have arrived"),
            subMenuItem("Users", 0, MenuId::users, "Scan echo/netmail messages also for the names of these users"),
        }};
}

}  // namespace

// The rows hold offsets into the record and no values, so the menus can be built before a
// configuration has been loaded, and they stay valid when another one is.
std::vector<MenuRows> optionMenus() {
    return {generalMenu(), messageBaseMenu(), mailMenu(), mgrMenu(), pingTraceMenu(), personalMailMenu()};
}
