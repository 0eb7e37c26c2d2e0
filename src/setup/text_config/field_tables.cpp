#include "setup/text_config/field_tables.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "common/text/string_printf.h"
#include "config/archiver_commands.h"
#include "config/area_record.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/node_record.h"
#include "config/pack_rules_file.h"

namespace {

#define CFG(member) offsetof(ConfigRecord, member), sizeof(ConfigRecord::member)

StoredField flag(std::string_view key, std::size_t offset, std::size_t width, uint32_t mask) {
    return {.key = key, .kind = FieldKind::flag, .offset = offset, .width = width, .mask = mask};
}
StoredField invertedFlag(std::string_view key, std::size_t offset, std::size_t width, uint32_t mask) {
    return {.key = key, .kind = FieldKind::invertedFlag, .offset = offset, .width = width, .mask = mask};
}
StoredField number(std::string_view key, std::size_t offset, std::size_t width, uint32_t low, uint32_t high) {
    return {.key = key, .kind = FieldKind::number, .offset = offset, .width = width, .minValue = low, .maxValue = high};
}
StoredField text(std::string_view key, std::size_t offset, std::size_t width, uint32_t chars, unsigned rules = 0) {
    return {
        .key = key, .kind = FieldKind::text, .offset = offset, .width = width, .maxValue = chars, .textRules = rules};
}
StoredField directory(std::string_view key, std::size_t offset, std::size_t width, uint32_t chars) {
    return {.key = key, .kind = FieldKind::directory, .offset = offset, .width = width, .maxValue = chars};
}
StoredField choice(std::string_view key, std::size_t offset, std::size_t width, std::span<const Choice> choices,
                   uint32_t mask = 0) {
    return {.key = key, .kind = FieldKind::choice, .offset = offset, .width = width, .mask = mask, .choices = choices};
}
StoredField ofKind(std::string_view key, FieldKind kind, std::size_t offset, std::size_t width, uint32_t mask = 0) {
    return {.key = key, .kind = kind, .offset = offset, .width = width, .mask = mask};
}
StoredField shown(std::string_view label, std::string_view help, StoredField field) {
    field.label = label;
    field.help = help;
    return field;
}
StoredField secret(StoredField field) {
    field.secret = true;
    return field;
}
StoredField inGroup(std::string_view group, StoredField field) {
    field.group = group;
    field.omitWhenZero = true;
    return field;
}

// Choice lists in menu order.
constexpr Choice kAreasFileTypeChoices[] = {{"Random", 0}, {"<AREANAME> <DESCRIPTION>", 1}, {"BCL", 2}};
constexpr Choice kBclReportChoices[] = {{"None", 0}, {"Changes", 1}, {"Full", 2}};
constexpr Choice kStatusChoices[] = {
    {"Private/public", 0}, {"Private", 1}, {"Public", 2}, {"Read-only", 3}, {"No-reply", 4}};
constexpr Choice kAreaTypeChoices[] = {{"Echomail", 0}, {"Internet", 1}, {"Newsgroup", 2}};
constexpr Choice kReplyStatusChoices[] = {{"Normal", 0}, {"Netmail/normal", 1}, {"Netmail", 2}, {"No replies", 3}};
constexpr Choice kAliasesChoices[] = {{"No", 0}, {"Ask", 1}, {"Yes", 2}};
constexpr Choice kUsersChoices[] = {{"Real names only", 0}, {"Handles only", 0x28}, {"Pick an alias", 0x08}};
constexpr uint32_t kUsersBits = kBbsAliasesAllowed | kBbsForceHandles;
constexpr Choice kBoardTypeChoices[] = {
    {"Pass through", kDefaultBoardPassThrough}, {"Hudson", kDefaultBoardHudson}, {"JAM", kDefaultBoardJam}};
constexpr Choice kNodeCompressionChoices[] = {{"ARC", 0}, {"ZIP", 1},  {"LZH", 2},    {"PAK", 3},
                                              {"ZOO", 4}, {"ARJ", 5},  {"SQZ", 6},    {"UC2", 8},
                                              {"RAR", 9}, {"JAR", 10}, {"Custom", 7}, {"None", 0xFF}};
constexpr Choice kCapabilityChoices[] = {{"Stone Age", kNodeStoneAge}, {"Type 2+", kNodeType2Plus}};
constexpr Choice kOutStatusChoices[] = {{"None", kOutStatusNone},
                                        {"Hold", kOutStatusHold},
                                        {"Crash", kOutStatusCrash},
                                        {"Hold/Direct", kOutStatusHoldDirect},
                                        {"Crash/Direct", kOutStatusCrashDirect},
                                        {"Direct", kOutStatusDirect}};

// Archiver slots in menu order with their keys.
struct SlotKey {
    std::string_view key;
    int slot;
    std::string_view label;
    std::string_view help = "<program name>.<extension> <switches>";
};
constexpr SlotKey kCompressionSlots[] = {
    {"arc", kSlotArc, "ARC"},
    {"zip", kSlotZip, "ZIP"},
    {"lzh", kSlotLzh, "LZH"},
    {"pak", kSlotPak, "PAK"},
    {"zoo", kSlotZoo, "ZOO"},
    {"arj", kSlotArj, "ARJ"},
    {"sqz", kSlotSqz, "SQZ"},
    {"uc2", kSlotUc2, "UC2"},
    {"rar", kSlotRar, "RAR"},
    {"jar", kSlotJar, "JAR"},
    {"custom", kSlotCustom, "-?-", "<program name>.<extension> <switches> of extra compression utility"}};
constexpr SlotKey kDecompressionSlots[] = {
    {"arc", kSlotArc, "ARC"},
    {"zip", kSlotZip, "ZIP"},
    {"lzh", kSlotLzh, "LZH"},
    {"pak", kSlotPak, "PAK"},
    {"zoo", kSlotZoo, "ZOO"},
    {"arj", kSlotArj, "ARJ"},
    {"sqz", kSlotSqz, "SQZ"},
    {"uc2", kSlotUc2, "UC2"},
    {"rar", kSlotRar, "RAR"},
    {"jar", kSlotJar, "JAR"},
    {"gus", kSlotGus, "GUS", "<program name>.<extension> <switches> of General Unpack Shell"}};

// Texts made from a number ("user_1"), kept for the string_views of the tables.
template <std::size_t N>
std::array<std::string, N> numbered(const char* pattern, int first) {
    std::array<std::string, N> all;
    for (std::size_t i = 0; i < N; ++i) all[i] = stringPrintf(pattern, static_cast<int>(i) + first);
    return all;
}

constexpr std::size_t kCommandWidth = 48;
constexpr uint32_t kCommandChars = 45;
constexpr uint32_t kPathChars = 47;
constexpr uint32_t kHighestBoard = 200;

std::vector<SettingsTable> buildConfigTables() {
    std::vector<SettingsTable> tables;
    const std::size_t gen = offsetof(ConfigRecord, genOptions), mb = offsetof(ConfigRecord, mbOptions),
                      mail = offsetof(ConfigRecord, mailOptions), mgr = offsetof(ConfigRecord, mgrOptions),
                      log = offsetof(ConfigRecord, logMask), ping = offsetof(ConfigRecord, pingOptions);

    tables.push_back({"counters",
                      {shown({}, "Made when the configuration was made, kept as the stored tolvo.cfg has it",
                             number("creation_stamp", CFG(creationStamp), 0, UINT32_MAX)),
                       shown({}, "The last MSGID serial handed out; a load never moves it back",
                             number("last_msgid_serial", CFG(lastMsgIdSerial), 0, UINT32_MAX))}});
    tables.push_back(
        {"general",
         {shown("SysOp name", "Name of the SysOp", text("sysop_name", CFG(sysopName), 35, kTextCodePage)),
          shown("Mailer", "Mailer used", choice("mailer", offsetof(ConfigRecord, mailer), 1, kMailerChoices)),
          shown("Busy flags", "Create busy flags when mail is being compressed",
                flag("busy_flags", mail, 2, kMailBusyFlags)),
          shown("BBS program", "BBS program program used (used by AutoExport)",
                choice("bbs_program", offsetof(ConfigRecord, bbsProgram), 1, kBbsProgramChoices)),
          shown("Tearline", "Tearline type", choice("tearline", CFG(tearType), kTearlineChoices)),
          shown("Custom", "Custom tearline", text("custom", CFG(customTear), 24, kTextCodePage)),
          shown("ReTear", "Replace an existing tear line", flag("retear", mb, 2, kMbReTear))}});
    tables.push_back(
        {"message_base",
         {shown("Check dupe net boards",
                "Check if a netmail board is already used for another AKA when entering a board #",
                flag("check_dupe_net_boards", mb, 2, kMbCheckDupeNetBoards)),
          shown("Bad message board", "Where the bad messages are stored",
                number("bad_message_board", CFG(badBoard), 0, kHighestBoard)),
          shown("Imp. netmail to SysOp", "Import netmail messages to the SysOp into the message base",
                flag("imp_netmail_to_sysop", mb, 2, kMbImportNetmailToSysop)),
          shown("Dupl. message board", "Where the duplicate messages are stored",
                number("dupl_message_board", CFG(dupBoard), 0, kHighestBoard)),
          shown("Remove 'Re:'", "Remove 'Re:' from subject when importing messages into the message base",
                flag("remove_re", mb, 2, kMbRemoveRe)),
          shown("Recovery board", "Where messages in undefined boards are moved to",
                number("recovery_board", CFG(recoveryBoard), 0, kHighestBoard)),
          shown("Remove soft cr", "Remove soft cr's when exporting messages",
                flag("remove_soft_cr", mb, 2, kMbRemoveSoftCr)),
          shown("AutoRenumber", "Highest msg number before Tolkit Maint will automatically renumber the msg base",
                {.key = "autorenumber",
                 .kind = FieldKind::signedNumber,
                 .offset = offsetof(ConfigRecord, autoRenumber),
                 .width = 2,
                 .maxValue = 32767}),
          shown("Remove lf", "Remove linefeeds when exporting messages", flag("remove_lf", mb, 2, kMbRemoveLf)),
          shown("Update text after Scan",
                "Update the text of a scanned message in the message base with PATH and SEEN-BY",
                flag("update_text_after_scan", mb, 2, kMbUpdateTextAfterScan)),
          shown("Update reply chains", "Update reply chains after messages have been tossed into the message base",
                flag("update_reply_chains", mb, 2, kMbUpdateReplyChains)),
          shown("Sort new messages", "Sort the messages that have been tossed into the message base",
                flag("sort_new_messages", mb, 2, kMbSortNewMessages)),
          shown("Scan always", "Do not use ECHOMAIL.BBS or NETMAIL.BBS", flag("scan_always", mb, 2, kMbScanAlways)),
          shown("Use subject", "Apart from time/date also use the subject to sort",
                flag("use_subject", mb, 2, kMbSortUseSubject)),
          shown("Quick toss", "Do not update message base directory entries after tossing a packet",
                flag("quick_toss", mb, 2, kMbQuickToss)),
          shown("Tossed Areas List", "List of echomail areas in which mail has been tossed",
                text("tossed_areas_list", CFG(tossedAreasList), 45))}});
    tables.push_back(
        {"mail",
         {shown("Never use ARCmail", "Never use the ARCmail 0.60 naming convention",
                flag("never_use_arcmail", mail, 2, kMailNeverUseArcmail)),
          shown("Dupe detection", "Detect and remove duplicate messages",
                flag("dupe_detection", mail, 2, kMailDupeDetection)),
          shown("Out-of-zone", "Use ARCmail 0.60 naming convention for out-of-zone mail",
                flag("out_of_zone", mail, 2, kMailOutOfZone)),
          shown("Ignore MSGID", "Do not use MSGIDs for dupe detection",
                flag("ignore_msgid", mail, 2, kMailIgnoreMsgId)),
          shown("Ext. bundle names", "Use 0-Z in stead of only 0-9 for mail bundle name extensions",
                flag("ext_bundle_names", mail, 2, kMailExtBundleNames)),
          shown("Dup recs (x1024)", "Number of messages x 1024 of which dup checking information is stored",
                number("dup_recs_x1024", CFG(dupRecsK), 0, 9999)),
          shown("Check PKT dest", "Only toss PKT files that are addressed to one of your AKAs",
                flag("check_pkt_dest", mail, 2, kMailCheckPktDest)),
          shown("Max message size (kb)", "Maximum size of a message in kilobytes (45-9999) / 32-bit versions only!",
                {.key = "max_message_size_kb",
                 .kind = FieldKind::number,
                 .offset = offsetof(ConfigRecord, maxMsgSizeKb),
                 .width = 2,
                 .minValue = 45,
                 .maxValue = 9999,
                 .zeroAllowed = true}),
          shown("Old message    (days)",
                "Msgs older then the specified number of days are tossed to the bad area (0=Off)",
                number("old_message_days", CFG(oldMsgDays), 0, 9999)),
          shown("Max PKT size (kb)", "Maximum size of a PKT file in kilobytes (1-9999, 0 = no maximum)",
                number("max_pkt_size_kb", CFG(maxPktSizeKb), 0, 9999)),
          shown("Max net msgs", "Max allowed number of net msgs in one packet when tossing (1-9999, 0 = no max)",
                number("max_net_msgs", CFG(maxNetMsgs), 0, 9999)),
          shown("Max bundle size (kb)", "Maximum size of a mail bundle in kilobytes (1-9999, 0 = no maximum)",
                number("max_bundle_size_kb", CFG(maxBundleSizeKb), 0, 9999)),
          shown("Keep exported netmail", "Keep exported .MSG netmail after they have been sent",
                flag("keep_exported_netmail", mail, 2, kMailKeepExportedNetmail)),
          shown("Kill empty netmail", "Kill empty netmail messages",
                flag("kill_empty_netmail", mail, 2, kMailKillEmptyNetmail)),
          shown("Remove netmail kludges", "Remove INTL, FMPT and TOPT kludges from forwarded echomail messages",
                flag("remove_netmail_kludges", mail, 2, kMailRemoveNetmailKludges)),
          shown("Kill bad ARCmail msg", "Kill ARCmail messages of which the attached file is missing",
                flag("kill_bad_arcmail_msg", mail, 2, kMailKillBadArcmail)),
          shown("Set Pvt on import", "Set private status on all imported netmail messages",
                flag("set_pvt_on_import", mail, 2, kMailSetPvtOnImport)),
          shown("No point in PATH", "Do not add the node number of the boss to the PATH kludge on point systems",
                flag("no_point_in_path", mail, 2, kMailNoPointInPath)),
          shown("Daily mailbundles", "Create a new mail bundle every day",
                flag("daily_mailbundles", mail, 2, kMailDailyBundles))}});
    tables.push_back(
        {"mgr_options",
         {shown("Keep requests", "Don't kill AreaMgr requests after they have been processed",
                flag("keep_requests", mgr, 2, kMgrKeepRequests)),
          shown("Keep receipts", "Don't kill AreaMgr receipts after they have been sent",
                flag("keep_receipts", mgr, 2, kMgrKeepReceipts)),
          shown("Uplink Areas List", "Also send list of areas available from Uplinks (BCL only) when %LIST cmd is used",
                flag("uplink_areas_list", mgr, 2, kMgrUplinkAreasList)),
          shown("Def. rescan size", "Default number of messages rescanned with rescan request (1-9999, 0 = no max)",
                number("def_rescan_size", CFG(defRescanSize), 0, 9999)),
          shown("Allow %PASSWORD", "Allow nodes to use %PASSWORD to change their AreaMgr password",
                flag("allow_password", mgr, 2, kMgrAllowPassword)),
          shown("Allow %PKTPWD", "Allow nodes to use %PKTPWD to change their packet password",
                flag("allow_pktpwd", mgr, 2, kMgrAllowPktPwd)),
          shown("Allow %ACTIVE", "Allow nodes to use %ACTIVE and %PASSIVE",
                flag("allow_active", mgr, 2, kMgrAllowActive)),
          shown("Allow %COMPRESSION", "Allow nodes to use %COMPRESSION to change the compression type",
                flag("allow_compression", mgr, 2, kMgrAllowCompression)),
          shown("Allow %NOTIFY", "Allow nodes to use %NOTIFY ON|OFF", flag("allow_notify", mgr, 2, kMgrAllowNotify)),
          shown("Allow %AUTOBCL", "Allow nodes to use %AUTOBCL", flag("allow_autobcl", mgr, 2, kMgrAllowAutoBcl)),
          shown("Allow %+ALL", "Allow nodes to use %+ALL", flag("allow_plus_all", mgr, 2, kMgrAllowPlusAll)),
          shown("Auto-disconnect", "Automatically disconnect passthru areas with only one link",
                flag("auto_disconnect", mgr, 2, kMgrAutoDisconnect))}});
    tables.push_back(
        {"ping_trace",
         {shown("Enable PING", "Enable the PING function", invertedFlag("enable_ping", ping, 2, kPingBitNoPing)),
          shown("Enable TRACE", "Enable the TRACE function", invertedFlag("enable_trace", ping, 2, kPingBitNoTrace)),
          shown("Keep PING requests", "Keep a copy of PING request messages after processing",
                invertedFlag("keep_ping_requests", ping, 2, kPingBitNoKeepPingRequests)),
          shown("Keep PING responses", "Keep a copy of PING response messages after they have been sent",
                invertedFlag("keep_ping_responses", ping, 2, kPingBitNoKeepPingResponses)),
          shown("Keep TRACE responses", "Keep a copy of TRACE response messages after they have been sent",
                invertedFlag("keep_trace_responses", ping, 2, kPingBitNoKeepTraceResponses))}});

    SettingsTable personal{
        "personal_mail",
        {shown("Pers. mail path", "Where copies of echo messages directed to the SysOp will be stored (optional)",
               directory("pers_mail_path", CFG(persMailPath), kPathChars)),
         shown("Topic 1", "Scan subject line of messages for a topic", text("topic_1", CFG(topic1), 15, kTextCodePage)),
         shown("Topic 2", "Scan subject line of messages for a topic", text("topic_2", CFG(topic2), 15, kTextCodePage)),
         shown("Include netmail", "Also scan netmail messages for personal mail",
               flag("include_netmail", mail, 2, kMailIncludeNetmail)),
         shown("include Sent mail", "Include messages sent by the SysOp",
               flag("include_sent_mail", mb, 2, kMbIncludeSentMail)),
         shown("New mail warning", "Let Tolvo send you a netmail message when new personal messages have arrived",
               flag("new_mail_warning", mail, 2, kMailNewMailWarning))}};
    static const std::array<std::string, kScanUserCount> userKeys = numbered<kScanUserCount>("user_%d", 1);
    static const std::array<std::string, kScanUserCount> userLabels = numbered<kScanUserCount>(" %d ", 1);
    for (int i = 0; i < kScanUserCount; ++i)
        personal.fields.push_back(shown(userLabels[i], "Name of user",
                                        text(userKeys[i], offsetof(ConfigRecord, users) + sizeof(ScanUserEntry) * i,
                                             sizeof(ScanUserEntry::name), 35)));
    tables.push_back(std::move(personal));

    SettingsTable addresses{"addresses", {}};
    static const std::array<std::string, kAkaCount> akaLabels = numbered<kAkaCount>("AKA %2d", 0);
    for (int a = 0; a < kAkaCount; ++a) {
        // Each of the two address menus helps its first item as the main address.
        const bool first = a == 0 || a == kAkaCount / 2;
        addresses.fields.push_back(shown(
            a == 0 ? "Main" : std::string_view(akaLabels[a]),
            first ? "Main Address  zone:net/node[.point][-fakenet]" : "AKA  zone:net/node[.point][-fakenet]",
            ofKind(akaKey(a), FieldKind::akaAddress, offsetof(ConfigRecord, akaList) + sizeof(AkaEntry) * a, 10)));
    }
    tables.push_back(std::move(addresses));

    SettingsTable groups{"group_names", {}};
    for (int g = 0; g < kGroupCount; ++g)
        groups.fields.push_back(
            shown(groupKey(g), "Description of a group of echomail conferences",
                  text(groupKey(g), offsetof(ConfigRecord, groupNames) + 27 * g, 27, 26, kTextCodePage)));
    tables.push_back(std::move(groups));

    tables.push_back(
        {"system",
         {shown("Max exports", "The max number of export addresses that can be used in the Area Manager (>= 64)",
                {.key = "max_exports",
                 .kind = FieldKind::number,
                 .offset = offsetof(ConfigRecord, maxExports),
                 .width = 2,
                 .minValue = kMinExportsLimit,
                 .maxValue = kMaxExportsLimit,
                 .zeroAllowed = true}),
          shown("Tolvo MT aware", "Let Tolvo return time slices in Multi Tasking environments (SLOWS TOLVO DOWN!)",
                flag("tolvo_mt_aware", gen, 2, kGenTolvoMtAware)),
          shown("Tolkit MT aware", "Let Tolkit return time slices in Multi Tasking environments (SLOWS TOLKIT DOWN!)",
                flag("tolkit_mt_aware", gen, 2, kGenTolkitMtAware)),
          shown("Active time out", "How long Tolvo should wait for another copy to finish, 0 = keep waiting",
                number("active_time_out", CFG(activeTimeOut), 0, 999)),
          shown("Control codes", "Allow control codes (ASCII 1-26) in area descriptions (use at your own risk)",
                flag("control_codes", gen, 2, kGenControlCodes)),
          shown("Monochrome", "Do not use color even if a color card is detected (same as /M switch)",
                flag("monochrome", gen, 2, kGenMonochrome)),
          shown("Color set", "Color set used by Tolconf (has no effect in monochrome mode)",
                choice("color_set", offsetof(ConfigRecord, colorSet), 1, kColorSetChoices))}});
    tables.push_back(
        {"directories",
         {shown("Message base", "Where the RemoteAccess/SuperBBS/QuickBBS/TAG message base files are located",
                directory("message_base", CFG(messageBasePath), kPathChars)),
          shown("Netmail", "Where the netmail messages are stored", directory("netmail", CFG(netmailPath), kPathChars)),
          shown("Incoming mail", "Where the incoming mailbundles are stored",
                directory("incoming_mail", CFG(inboundPath), kPathChars)),
          shown("Outgoing mail", "Where the outgoing mailbundles are stored",
                directory("outgoing_mail", CFG(outboundPath), kPathChars)),
          shown("Incoming backup", "Where backups of the incoming pkt files are stored",
                directory("incoming_backup", CFG(inboundBackupPath), kPathChars)),
          shown("Outgoing backup", "Where backups of the outgoing mail files are stored",
                directory("outgoing_backup", CFG(outboundBackupPath), kPathChars)),
          shown("Local PKTs", "Used for local programs that generate PKT files with bad address info (optional)",
                directory("local_pkts", CFG(localPktPath), kPathChars)),
          shown("Sent netmail", "Where sent netmail messages are moved to (optional)",
                directory("sent_netmail", CFG(sentNetmailPath), kPathChars)),
          shown("Received netmail", "Where received netmail messages are moved to (optional)",
                directory("received_netmail", CFG(rcvdNetmailPath), kPathChars)),
          shown("Sent echomail", "Where sent echomail messages are copied to (optional)",
                directory("sent_echomail", CFG(sentEchoPath), kPathChars)),
          shown("Semaphore", "Where the rescan semaphore files of your mailer should be created (optional)",
                directory("semaphore", CFG(semaphorePath), kPathChars))}});
    tables.push_back(
        {"logging",
         {shown("Log style", "Which log file format should be used",
                choice("log_style", offsetof(ConfigRecord, logStyle), 1, kLogStyleChoices)),
          shown("Log file name", "Name of the Tolvo log file", text("log_file_name", CFG(logFileName), kPathChars)),
          shown("AreaMgr log", "Name of the AreaMgr log file", text("areamgr_log", CFG(areaMgrLogName), kPathChars)),
          shown("Toss summary", "Name of the Toss Summary log file",
                text("toss_summary", CFG(tossSummaryFile), kPathChars)),
          shown("Ftscprod file", "Use this file instead of the internal list of ftscprod codes and names",
                text("ftscprod_file", CFG(ftscprodFile), kPathChars, kTextExistingFile)),
          shown("Inbound activities", "Log inbound activities such as decompressing files",
                flag("inbound_activities", log, 2, 0x0001)),
          shown("Unexpected pwd", "Log unexpected packet passwords", flag("unexpected_pwd", log, 2, 0x0010)),
          shown("Outbound activities", "Log outbound activities such created and updated mail files",
                flag("outbound_activities", log, 2, 0x0002)),
          shown("Moving Sent/Rcvd mail", "Log moving of Sent and Received netmail",
                flag("moving_sent_rcvd_mail", log, 2, 0x0020)),
          shown("Pack routing", "Log netmail packing information", flag("pack_routing", log, 2, 0x0080)),
          shown("Outbound echomail", "Log outbound echomail activity", flag("outbound_echomail", log, 2, 0x0200)),
          shown("Netmail import", "Log netmail import information", flag("netmail_import", log, 2, 0x0400)),
          shown("Netmail export", "Log netmail export information", flag("netmail_export", log, 2, 0x0800)),
          shown("Tolvo statistics", "Log Tolvo's statistics", flag("tolvo_statistics", log, 2, 0x0040)),
          shown("Message base info", "Log message base information", flag("message_base_info", log, 2, 0x0100)),
          shown("Inbound packet info", "Log inbound mail packet filenames and origin/destination nodes",
                flag("inbound_packet_info", log, 2, 0x0004)),
          shown("Program execution", "Log information about programs being started (e.g. compression programs)",
                flag("program_execution", log, 2, 0x2000)),
          shown("Extended info", "Log extended packet info, such as program name, type, size, date and time",
                flag("extended_info", log, 2, 0x0008)),
          shown("File open errors", "Log info about files that could not be opened by Tolvo (NOT ALWAYS REAL ERRORS!)",
                flag("file_open_errors", log, 2, 0x1000)),
          shown("DEBUG: log all", "Log all information without losing your custom settings",
                flag("debug_log_all", log, 2, 0x8000))}});
    tables.push_back({"internet",
                      {shown("Send smtp", "Send mail directly from Tolvo if possible",
                             flag("send_smtp", offsetof(ConfigRecord, internetOptions), 2, kInternetSendSmtp)),
                       shown("Email address", "Email address that will be used as the sender address",
                             text("email_address", CFG(emailAddress), 56, kTextNoBlanks)),
                       shown("SMTP server", "SMTP server that Tolvo can use to send Internet mail",
                             text("smtp_server", CFG(smtpServer), 56, kTextNoBlanks))}});

    SettingsTable compression{"compression",
                              {shown("Def", "Compression program to be used for nodes not listed in the Node Manager",
                                     choice("def", offsetof(ConfigRecord, defCompression), 1, kCompressionChoices))}};
    for (const SlotKey& s : kCompressionSlots)
        compression.fields.push_back(
            shown(s.label, s.help,
                  text(s.key, offsetof(ConfigRecord, arcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars)));
    compression.fields.push_back(shown("Pre",
                                       "<program name>.<extension> <switches> of program called before compression",
                                       text("pre", CFG(preArcCmd), kCommandChars)));
    compression.fields.push_back(shown("Post",
                                       "<program name>.<extension> <switches> of program called after compression",
                                       text("post", CFG(postArcCmd), kCommandChars)));
    tables.push_back(std::move(compression));
    SettingsTable decompression{"decompression", {}};
    for (const SlotKey& s : kDecompressionSlots)
        decompression.fields.push_back(shown(
            s.label, s.help,
            text(s.key, offsetof(ConfigRecord, unarcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars)));
    decompression.fields.push_back(shown("Pre",
                                         "<program name>.<extension> <switches> of program called before decompression",
                                         text("pre", CFG(preUnarcCmd), kCommandChars)));
    decompression.fields.push_back(shown("Post",
                                         "<program name>.<extension> <switches> of program called after decompression",
                                         text("post", CFG(postUnarcCmd), kCommandChars)));
    tables.push_back(std::move(decompression));

    tables.push_back(
        {"autoexport",
         {shown("Tolvo 1.02 cfg", "CHANGE SOMETHING IN AREAMGR AND NODEMGR TO CREATE AREA AND NODE FILES !!!",
                directory("tolvo_1_02_cfg", CFG(aeOldCfgPath), kPathChars)),
          shown("Areas.BBS path", "Directory to create Areas.BBS in",
                directory("areas_bbs_path", CFG(aeAreasBbsPath), kPathChars)),
          shown("Include PT", "Include pass through areas", flag("include_pt", gen, 2, kGenAreasBbsIncludePt)),
          shown("Folder.FD/IM path", "Directory to create Folder.FD or IMFolder.CFG in",
                directory("folder_fd_im_path", CFG(aeFolderPath), kPathChars)),
          shown("Use comment", "Use comment instead of area tag for Folder.FD or IMFolder.CFG",
                flag("folder_use_comment", gen, 2, kGenFolderUseComment)),
          shown("Areas.GLD path", "Directory to create GoldEd areas file in",
                directory("areas_gld_path", CFG(aeAreasGldPath), kPathChars)),
          shown("BBS area file path", "Directory to create MESSAGES.RA / BOARDS.BBS / MESSAGES.PB in",
                directory("bbs_area_file_path", CFG(aeBbsAreaPath), kPathChars)),
          shown("Include B/D/R", "Include the Bad msg board, the Duplicate msg board and the Recovery board",
                flag("include_bdr", gen, 2, kGenIncludeBadDupRecovery)),
          shown("Use comment", "Use comment instead of area tag for MESSAGES.RA / BOARDS.BBS",
                flag("bbs_area_use_comment", gen, 2, kGenBbsAreaUseComment))}});
    return tables;
}

#define UPLINK(member) offsetof(UplinkEntry, member), sizeof(UplinkEntry::member)

std::vector<StoredField> buildUplinkFields() {
    const std::size_t options = offsetof(UplinkEntry, uplinkOptions);
    return {shown("Uplink system", "Node number of the uplink",
                  ofKind("uplink_system", FieldKind::address, UPLINK(uplink))),
            shown("AreaFix program", "Name of the program to which to send the request",
                  text("areafix_program", UPLINK(areaFixProg), 8)),
            secret(shown("AreaFix password", "Password to put on the subject line",
                         text("areafix_password", UPLINK(areaFixPwd), 16))),
            shown("Add '+' prefix", "If the AreaFix program requires a '+' prefix to connect an area",
                  flag("add_plus_prefix", options, 2, kUplinkAddPlus)),
            shown("Authorized groups", "The groups a requesting node must have access to",
                  ofKind("authorized_groups", FieldKind::groupSet, UPLINK(authGroups))),
            shown("Unconditional", "Forward all requests to this uplink if the node has access to a group",
                  flag("unconditional", options, 2, kUplinkUnconditional)),
            shown("Areas file type", "Type of areas file",
                  choice("areas_file_type", UPLINK(areasFileType), kAreasFileTypeChoices)),
            shown("BCL report type", "If file type is BCL: select the report type for received BCL files",
                  choice("bcl_report_type", UPLINK(bclReportType), kBclReportChoices)),
            shown("Areas file name", "File with list of areas available from this uplink",
                  text("areas_file_name", UPLINK(areasFileName), 12, kTextBareName)),
            shown("Origin address", "The AKA that should be used as origin address for the uplink request messages",
                  ofKind("origin_address", FieldKind::akaRef, UPLINK(originAka)))};
}

// Where an area field lives in each layout: its AreaRecord offset, and for the netmail board
// table the start of the field's array in ConfigRecord and its element size (0: not there).
struct AreaPlace {
    std::size_t areaOffset;
    std::size_t netBase = 0;
    std::size_t netStride = 0;
};

constexpr std::size_t kNotPlaced = SIZE_MAX;

std::size_t placeFor(const AreaPlace& place, AreaLayout layout, int aka) {
    if (layout != AreaLayout::netmailBoard) return place.areaOffset;
    if (place.netStride == 0) return kNotPlaced;
    return place.netBase + place.netStride * static_cast<std::size_t>(aka);
}

#define AREA(member) offsetof(AreaRecord, member)
#define NET(member, stride) offsetof(ConfigRecord, member), stride

std::vector<StoredField> buildAreaFields(AreaLayout layout, int aka) {
    struct Placed {
        AreaPlace place;
        StoredField field;
    };
    const AreaPlace options{AREA(options), NET(netBoardOptions, 2)};
    const AreaPlace bbsAttr{AREA(bbsAttr), NET(netBoardAttr, 1)};
    const AreaPlace bbsAttrEx{AREA(bbsAttrEx), NET(netBoardAttrEx, 2)};
    const std::size_t read = offsetof(ConfigRecord, netBoardReadSec), write = offsetof(ConfigRecord, netBoardWriteSec),
                      sysop = offsetof(ConfigRecord, netBoardSysopSec),
                      tpl = offsetof(ConfigRecord, netBoardTemplateSec);
    const std::size_t levels = offsetof(NetBoardSecurity, entry);
    const std::size_t notFlags = offsetof(NetBoardFlags, notFlags);
    const std::size_t secFlags = offsetof(SecurityEntry, flags), secNot = offsetof(SecurityEntry, notFlags);

    std::vector<Placed> all;
    all.push_back(
        {{AREA(areaName)},
         shown("Area name", "Name of the area (echo tag)", text("tag", AREA(areaName), 51, 50, kTextNoBlanks))});
    all.push_back(
        {{AREA(comment), NET(netBoardComment, 51)},
         shown("Comment", "Comment describing the area", text("comment", AREA(comment), 51, 50, kTextCodePage))});
    if (layout == AreaLayout::areaDefaults)
        all.push_back({{AREA(jamBase)},
                       shown("JAM MB name", "Directory in which the JAM bases of new areas are made",
                             directory("jam_mb_name", AREA(jamBase), 61, 50))});
    else
        all.push_back({{AREA(jamBase)},
                       shown("JAM MB name", "Path and file name of the JAM message base",
                             text("jam_mb_name", AREA(jamBase), 61, 58))});
    if (layout == AreaLayout::areaDefaults)
        all.push_back(
            {{AREA(board)}, shown("Board type", "", choice("board_type", AREA(board), 2, kBoardTypeChoices))});
    else
        all.push_back({{AREA(board), NET(netmailBoard, 2)},
                       shown("Board", "Hudson message base board in which messages will be imported",
                             number("board", AREA(board), 2, 0, kHighestBoard))});
    all.push_back({options, shown("Local", "Set to Yes for a non-echomail area", flag("local", 0, 2, kAreaLocal))});
    all.push_back({options, shown("Active", "Set to No to deactivate this area", flag("active", 0, 2, kAreaActive))});
    all.push_back({{AREA(writeLevel)},
                   shown("Write level", "Level should be > than Write Level of a node in order to be read-only",
                         number("write_level", AREA(writeLevel), 2, 0, 32767))});
    all.push_back({options, shown("AreaFix", "Allow systems to connect and disconnect this area themselves",
                                  flag("areafix", 0, 2, kAreaAreaFix))});
    all.push_back({{AREA(groupMask)},
                   shown("Group", "Group of areas to which this area belongs (A-Z)",
                         ofKind("group", FieldKind::groupLetter, AREA(groupMask), 4))});
    all.push_back({options, shown("Use SeenBy", "Use SEEN-BYs for duplicate prevention (Should normally be on)",
                                  flag("use_seenby", 0, 2, kAreaUseSeenBy))});
    all.push_back(
        {options, shown("Security", "Check origin of incoming mailbundles", flag("security", 0, 2, kAreaSecurity))});
    all.push_back({{AREA(maxMsgs), NET(netBoardMsgs, 2)},
                   shown("# Messages", "Maximum number of messages in an area (1-65535, 0 = no maximum)",
                         number("messages", 0, 2, 0, 65535))});
    all.push_back(
        {options, shown("Arrival date", "Use the date that a message arrived on your system when deleting messages",
                        flag("arrival_date", 0, 2, kAreaArrivalDate))});
    all.push_back(
        {options, shown("Tiny SeenBy", "Remove all SEEN-BYs except of your own links (should normally NOT be used)",
                        flag("tiny_seenby", 0, 2, kAreaTinySeenBy))});
    all.push_back(
        {options, shown("Private", "Allow private (privileged) messages", flag("private", 0, 2, kAreaPrivate))});
    all.push_back({{AREA(daysOld), NET(netBoardDaysOld, 2)},
                   shown("# Days old", "Delete messages older than a number of days (1-999, 0 = no maximum)",
                         number("days_old", 0, 2, 0, 999))});
    all.push_back({options, shown("Keep SysOp", "Do not remove messages that have not been read by the SysOp (user #1)",
                                  flag("keep_sysop", 0, 2, kAreaKeepSysop))});
    all.push_back(
        {options, shown("Tiny Path", "Remove all PATHs except of your own system (should normally NOT be used)",
                        flag("tiny_path", 0, 2, kAreaTinyPath))});
    all.push_back({options, shown("Allow rescan", "Allow rescans for this area",
                                  invertedFlag("allow_rescan", 0, 2, kAreaNoRescan))});
    all.push_back({{AREA(daysRcvd), NET(netBoardDaysRcvd, 2)},
                   shown("# Days rcvd", "Delete received messages older than a number of days (1-999, 0 = no maximum)",
                         number("days_rcvd", 0, 2, 0, 999))});
    all.push_back({options, shown("Imp. SB/Pth", "Import SEEN-BYs and PATH lines into the message base",
                                  flag("imp_sb_pth", 0, 2, kAreaImportSeenByPath))});
    all.push_back({options, flag("auto_disconnected", 0, 2, kAreaAutoDisconnected)});
    all.push_back({{AREA(originAka)},
                   shown("Origin AKA", "Address used for origin line and as packet origin address",
                         ofKind("origin_aka", FieldKind::akaRef, 0, 2))});
    all.push_back({{AREA(seenByAkas)},
                   shown("Other AKAs", "AKAs added to SEEN-BY lines", ofKind("other_akas", FieldKind::akaSet, 0, 4))});
    all.push_back({{AREA(oldSeenByAkas)}, inGroup({}, ofKind("old_seenby_akas", FieldKind::akaSet, 0, 2))});
    all.push_back({{AREA(originLine)},
                   shown("Origin line", "Origin line that will be used for messages from your system",
                         text("origin_line", 0, 59, 58, kTextCodePage))});
    if (layout == AreaLayout::area) {
        all.push_back({{AREA(lastScanned)},
                       shown("LastScanned", "Last time a message was scanned from this area",
                             ofKind("last_scanned", FieldKind::time, 0, 4))});
        all.push_back({{AREA(lastTossed)},
                       shown("LastTossed", "Last time a message was tossed into this area",
                             ofKind("last_tossed", FieldKind::time, 0, 4))});
    }
    all.push_back({{AREA(areaFlags)}, flag("modified", 0, 1, kAreaModified)});

    // "BBS info", for AutoExport.
    const std::string_view bbs = "bbs";
    all.push_back({options, inGroup(bbs, shown("BBS Export", "", flag("bbs_export", 0, 2, kAreaBbsExport)))});
    all.push_back({{AREA(msgKinds), NET(netBoardMsgKinds, 1)},
                   inGroup(bbs, shown("Status", "", choice("status", 0, 1, kStatusChoices)))});
    all.push_back({{AREA(boardCode)}, inGroup(bbs, shown("Board code", "", number("board_code", 0, 2, 0, 65535)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("Users", "", choice("users", 0, 1, kUsersChoices, kUsersBits)))});
    all.push_back(
        {{AREA(qwkName), NET(netBoardQwkName, 13)}, inGroup(bbs, shown("QWK name", "", text("qwk_name", 0, 13, 12)))});
    all.push_back({{AREA(minAge), NET(netBoardMinAge, 2)},
                   inGroup(bbs, shown("Minimum age", "", number("minimum_age", 0, 2, 0, 250)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("EchoInfo", "", flag("echoinfo", 0, 1, kBbsEchoInfo)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("Combined", "", flag("combined", 0, 1, kBbsCombined)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("Attaches", "", flag("attaches", 0, 1, kBbsAttaches)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("SoftCRs", "", flag("softcrs", 0, 1, kBbsSoftCrs)))});
    all.push_back({bbsAttr, inGroup(bbs, shown("Deletes", "", flag("deletes", 0, 1, kBbsDeletes)))});
    all.push_back({{AREA(bbsGroup), NET(netBoardGroup, 2)},
                   inGroup(bbs, shown("Group RA", "", number("group_ra", 0, 2, 0, 65535)))});
    static const std::string altKeys[3] = {"alt_group_1", "alt_group_2", "alt_group_3"};
    static const std::string altLabels[3] = {"Alt Group 1", "Alt Group 2", "Alt Group 3"};
    for (int k = 0; k < 3; ++k)
        all.push_back({{AREA(bbsAltGroups) + 2u * k, offsetof(ConfigRecord, netBoardAltGroups) + 2u * k, 6},
                       inGroup(bbs, shown(altLabels[k], {}, number(altKeys[k], 0, 2, 0, 65535)))});
    all.push_back({{AREA(bbsAttr2), NET(netBoardAttr2, 1)},
                   inGroup(bbs, shown("All Groups", "", flag("all_groups", 0, 1, 0x01)))});
    all.push_back({{AREA(areaType)}, inGroup(bbs, shown("Type", "", choice("type", 0, 1, kAreaTypeChoices)))});
    all.push_back({{AREA(netReplyBoard)}, inGroup(bbs, shown("Net reply", "", number("net_reply", 0, 2, 0, 65535)))});
    all.push_back({{AREA(replyStatus), NET(netBoardReplyStatus, 1)},
                   inGroup(bbs, shown("Rep stat", "", choice("rep_stat", 0, 1, kReplyStatusChoices)))});
    all.push_back(
        {bbsAttrEx, inGroup(bbs, shown("Default comb", "", flag("default_comb", 0, 2, kBbsDefaultCombined)))});
    all.push_back({bbsAttrEx, inGroup(bbs, shown("Template", "", flag("template", 0, 2, kBbsTemplate)))});
    all.push_back({bbsAttrEx, inGroup(bbs, shown("8bit -> 7bit", "", flag("8bit_to_7bit", 0, 2, kBbs8BitTo7Bit)))});
    all.push_back({bbsAttrEx, inGroup(bbs, shown("Taglines", "", flag("taglines", 0, 2, kBbsTaglines)))});
    all.push_back({bbsAttrEx, inGroup(bbs, shown("Mail check", "", flag("mail_check", 0, 2, kBbsMailCheck)))});
    all.push_back(
        {{AREA(templateSec), tpl, 2}, inGroup(bbs, shown("Template", "", number("template_level", 0, 2, 0, 32000)))});
    all.push_back({{AREA(aliases), NET(netBoardAliases, 1)},
                   inGroup(bbs, shown("Aliases", "", choice("aliases", 0, 1, kAliasesChoices)))});
    all.push_back({{AREA(templateFlags), tpl + levels, 8},
                   inGroup(bbs, ofKind("template_flags", FieldKind::securityFlags, 0, 4))});
    all.push_back({{AREA(templateGroups), NET(netBoardTplGroups, 1)},
                   inGroup(bbs, shown("Groups", "", ofKind("groups", FieldKind::numberSet, 0, 1)))});
    struct Security {
        std::string_view level, flags, notFlags, label;
        std::size_t areaOffset, netBase;
    };
    const Security kinds[] = {{"read_level", "read_flags", "read_not_flags", "Read", AREA(readSec), read},
                              {"write_level", "write_flags", "write_not_flags", "Write", AREA(writeSec), write},
                              {"sysop_level", "sysop_flags", "sysop_not_flags", "SysOp", AREA(sysopSec), sysop}};
    for (const Security& s : kinds) {
        all.push_back(
            {{s.areaOffset, s.netBase, 2}, inGroup(bbs, shown(s.label, {}, number(s.level, 0, 2, 0, 65535)))});
        all.push_back({{s.areaOffset + secFlags, s.netBase + levels, 8},
                       inGroup(bbs, ofKind(s.flags, FieldKind::securityFlags, 0, 4))});
        all.push_back({{s.areaOffset + secNot, s.netBase + levels + notFlags, 8},
                       inGroup(bbs, ofKind(s.notFlags, FieldKind::securityFlags, 0, 4))});
    }
    if (layout != AreaLayout::netmailBoard) {
        StoredField order =
            ofKind("flags_before_not_flags", FieldKind::marker, AREA(securityOrder), 1, kSecurityOrderCurrent);
        order.group = bbs;
        all.push_back({{AREA(securityOrder)}, order});
    }

    std::vector<StoredField> fields;
    for (Placed& p : all) {
        const std::size_t offset = placeFor(p.place, layout, aka);
        if (offset == kNotPlaced) continue;
        p.field.offset = offset;
        fields.push_back(p.field);
    }
    return fields;
}

#define NODE(member) offsetof(NodeRecord, member), sizeof(NodeRecord::member)

std::vector<StoredField> buildNodeFields() {
    const std::size_t options = offsetof(NodeRecord, options);
    return {shown("SysOp Name", "Name of the SysOp", text("sysop_name", NODE(sysopName), 35, kTextCodePage)),
            shown("System", "Node number", ofKind("system", FieldKind::address, NODE(node))),
            shown("Ref", "", ofKind("ref", FieldKind::time, NODE(refTime))),
            shown("LastRcvd", "Last time a message was received from this node",
                  ofKind("last_rcvd", FieldKind::time, NODE(lastRcvd))),
            shown("AutoPassive days", "Max number of days between polls before auto-passive (1-9999, 0 = no max)",
                  number("autopassive_days", NODE(autoPassiveDays), 0, 9999)),
            secret(shown("Packet pwd", "Password put in outgoing mail packets and required in incoming mail packets",
                         text("packet_pwd", NODE(packetPwd), 8, kTextNoBlanks | kTextUpperCase))),
            shown("-> Ignore", "Put password in outgoing packets but do not check incoming packets for it",
                  flag("ignore_pwd", options, 2, kNodeIgnorePassword)),
            shown("AutoPassive size", "Max size of mail bundle before auto-passive (1-9999, 0 = no max)",
                  number("autopassive_size", NODE(autoPassiveSizeKb), 0, 9999)),
            shown("Via system", "Address where to send (compressed or not) PKT files for this node to",
                  ofKind("via_system", FieldKind::address, NODE(viaNode))),
            shown("LastSent", "Last time a message was sent to this node",
                  ofKind("last_sent", FieldKind::time, NODE(lastSent))),
            shown("Use AKA", "Which AKA should be used in PKT files for this node (NORMALLY USE AUTO)",
                  {.key = "use_aka",
                   .kind = FieldKind::akaRef,
                   .offset = offsetof(NodeRecord, useAka),
                   .width = 1,
                   .mask = 1}),
            shown("New bundle", "Last time a new bundle was created for this node",
                  ofKind("new_bundle", FieldKind::time, NODE(lastNewBundle))),
            shown("Groups", "Groups of message areas available to a node",
                  ofKind("groups", FieldKind::groupSet, NODE(groupMask))),
            shown("Last BCL", "Last time a BCL file was sent to this node",
                  ofKind("last_bcl", FieldKind::time, NODE(lastBcl))),
            shown("Write level", "Level should be >= than Write Level of an area in order to be allowed to write",
                  number("write_level", NODE(writeLevel), 0, 32767)),
            shown("Capability", "Capability of the echomail processor used at the remote node",
                  choice("capability", NODE(capability), kCapabilityChoices)),
            shown("Compression", "Compression method used to create mailbundles",
                  choice("compression", NODE(archiver), kNodeCompressionChoices)),
            shown("Netmail/flo status", "Status of generated netmails and flo files",
                  choice("netmail_flo_status", NODE(outStatus), kOutStatusChoices)),
            shown("File box", "Directory where uncompressed PKT files will be stored, instead of normal export",
                  directory("file_box", NODE(fileBox), 52)),
            shown("E-mail", "E-mail address where mail bundles should be sent to",
                  text("email", NODE(email), 52, kTextNoBlanks)),
            shown("Active", "Not Active means that a node will not receive echomail",
                  flag("active", options, 2, kNodeActive)),
            shown("Forw.requests", "Automatically send requests by this node for new areas to your uplinks",
                  flag("forw_requests", options, 2, kNodeForwardRequests)),
            shown("Rem.maint", "If this node is allowed to perform remote maintenance",
                  flag("rem_maint", options, 2, kNodeRemoteMaint)),
            shown("Sysop Mail", "Will receive echomail directed to SysOp Name when not active",
                  invertedFlag("sysop_mail", options, 2, kNodeNoSysopMail)),
            shown("Allow rescan", "If this node is allowed to use %RESCAN",
                  flag("allow_rescan", options, 2, kNodeAllowRescan)),
            shown("Tiny SEEN-BYs", "Remove all SEEN-BYs except of your own downlinks (should normally NOT be used)",
                  flag("tiny_seenbys", options, 2, kNodeTinySeenBy)),
            shown("Notify", "Send list of active areas to this node with the Tolkit Notify command",
                  flag("notify", options, 2, kNodeNotify)),
            shown("Route point", "Reroute netmail for this point directed to a local AKA to the point number",
                  flag("route_point", options, 2, kNodeRoutePoint)),
            shown("Reformat date", "Correct the format of dates in forwarded messages (should normally NOT be used)",
                  flag("reformat_date", options, 2, kNodeReformatDate)),
            shown("Pack netm.", "Pack netmail direct for this node", flag("pack_netm", options, 2, kNodePackNetmail)),
            shown("Auto BCL days", "Interval in days between automatic BCL files",
                  number("auto_bcl_days", NODE(autoBclDays), 0, 999)),
            secret(shown("AreaMgr pwd", "Password for AreaMgr requests",
                         text("areamgr_pwd", NODE(areaMgrPwd), 16, kTextNoBlanks)))};
}

}  // namespace

const std::vector<SettingsTable>& configTables() {
    static const std::vector<SettingsTable> tables = buildConfigTables();
    return tables;
}

ConfigField configField(std::string_view table, std::string_view key) {
    for (const SettingsTable& t : configTables())
        if (t.name == table)
            for (const StoredField& f : t.fields)
                if (f.key == key) return {t, f};
    std::abort();
}

const std::vector<StoredField>& uplinkFields() {
    static const std::vector<StoredField> fields = buildUplinkFields();
    return fields;
}

const std::vector<StoredField>& areaFields(AreaLayout layout, int aka) {
    static const std::vector<StoredField> area = buildAreaFields(AreaLayout::area, 0);
    static const std::vector<StoredField> defaults = buildAreaFields(AreaLayout::areaDefaults, 0);
    static const std::array<std::vector<StoredField>, kAkaCount> boards = [] {
        std::array<std::vector<StoredField>, kAkaCount> all;
        for (int a = 0; a < kAkaCount; ++a) all[a] = buildAreaFields(AreaLayout::netmailBoard, a);
        return all;
    }();
    switch (layout) {
        case AreaLayout::area: return area;
        case AreaLayout::areaDefaults: return defaults;
        case AreaLayout::netmailBoard: break;
    }
    return boards[static_cast<std::size_t>(aka) % kAkaCount];
}

const std::vector<StoredField>& nodeFields() {
    static const std::vector<StoredField> fields = buildNodeFields();
    return fields;
}

const std::vector<StoredField>& packRuleFields() {
    static const std::vector<StoredField> fields = {text("rules", 0, kPackRuleSize, kPackRuleSize - 1)};
    return fields;
}

const std::vector<StoredField>& recordFileFields() {
    static const std::vector<StoredField> fields = {
        shown({}, "When the file was made", ofKind("created", FieldKind::time, offsetof(RecordFileTimes, created), 4)),
        shown({}, "When the file was last written",
              ofKind("updated", FieldKind::time, offsetof(RecordFileTimes, updated), 4))};
    return fields;
}

std::string_view groupKey(int group) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return kLetters.substr(static_cast<std::size_t>(group), 1);
}

std::string_view akaKey(int aka) {
    static const std::array<std::string, kAkaCount> keys = [] {
        std::array<std::string, kAkaCount> all;
        all[0] = "main";
        for (int a = 1; a < kAkaCount; ++a) all[a] = "aka_" + std::to_string(a);
        return all;
    }();
    return keys[static_cast<std::size_t>(aka)];
}
