/*
 * Describes where the settings of a ConfigRecord lie and how they are presented: a list of named
 * tables whose rows tie a text key to a byte offset, a width, limits, a menu label and a help
 * line. buildConfigTables puts the rows together with the helpers of field_rows, and configTables
 * runs it on the first call and hands out that one list from then on. configField searches the
 * same list by table name and key. Rows hold views of texts rather than the texts themselves, so
 * generated labels and keys must live as long as the list.
 */
#include "setup/text_config/field_tables.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "common/text/string_printf.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "setup/text_config/field_rows.h"

namespace {

using namespace field_rows;

// Expands to two arguments, the member's offset and its size, so CFG(badBoard) fills both the
// offset and the width parameter of a row helper. Do not put parentheses round the expansion: the
// comma would become an operator and the offset would be lost. Taking the width from the member
// keeps a row right when the member's size changes.
#define CFG(member) offsetof(ConfigRecord, member), sizeof(ConfigRecord::member)

// Archiver slots in menu order with their keys.
struct SlotKey {
    // Key of the row inside its table. It has to differ from the other keys there, because
    // configField returns the first match.
    std::string_view key;
    // Index of the command inside arcCmd or unarcCmd, multiplied by kCommandWidth to get its byte
    // offset. It is independent of the entry's position in the lists below.
    int slot;
    // Menu label; it plays no part in finding the field, so it can change without affecting
    // lookups by key.
    std::string_view label;
    // Default for entries that give only key, slot and label; a fourth initializer replaces it, as
    // the ZIP entries do.
    std::string_view help = "<program name>.<extension> <switches>";
};
// The archiver inside the program packs ZIP and unpacks ZIP, LZH and RAR.
constexpr std::string_view kZipPackHelp = "<program name>.<extension> <switches>, or built-in";
// Shared by the ZIP, LZH and RAR entries of the unpacking list. The packing list uses its own text
// for ZIP alone, since LZH and RAR can be unpacked but not packed without an outside program.
constexpr std::string_view kBuiltInUnpackHelp = "<program name>.<extension> <switches>, or built-in for ZIP, LZH, RAR";
// Reordering these entries changes only the order of the rows, because the stored position comes
// from the slot constant. Changing a slot constant, on the other hand, makes the row point at
// another command in the record.
constexpr SlotKey kCompressionSlots[] = {
    {"arc", kSlotArc, "ARC"},
    {"zip", kSlotZip, "ZIP", kZipPackHelp},
    {"lzh", kSlotLzh, "LZH"},
    {"pak", kSlotPak, "PAK"},
    {"zoo", kSlotZoo, "ZOO"},
    {"arj", kSlotArj, "ARJ"},
    {"sqz", kSlotSqz, "SQZ"},
    {"uc2", kSlotUc2, "UC2"},
    {"rar", kSlotRar, "RAR"},
    {"jar", kSlotJar, "JAR"},
    {"custom", kSlotCustom, "-?-", "<program name>.<extension> <switches> of extra compression utility"}};
// Nearly the same keys as the packing list, so a key such as "zip" names a setting only together
// with its table. The last entry differs: "gus" exists for unpacking only and "custom" for packing
// only.
constexpr SlotKey kDecompressionSlots[] = {
    {"arc", kSlotArc, "ARC"},
    {"zip", kSlotZip, "ZIP", kBuiltInUnpackHelp},
    {"lzh", kSlotLzh, "LZH", kBuiltInUnpackHelp},
    {"pak", kSlotPak, "PAK"},
    {"zoo", kSlotZoo, "ZOO"},
    {"arj", kSlotArj, "ARJ"},
    {"sqz", kSlotSqz, "SQZ"},
    {"uc2", kSlotUc2, "UC2"},
    {"rar", kSlotRar, "RAR", kBuiltInUnpackHelp},
    {"jar", kSlotJar, "JAR"},
    {"gus", kSlotGus, "GUS", "<program name>.<extension> <switches> of General Unpack Shell"}};

// Texts made from a number ("user_1"), kept for the string_views of the tables.
template <std::size_t N>
std::array<std::string, N> numbered(const char* pattern, int first) {
    // The pattern must hold exactly one int conversion. With "user_%d" and first = 1, element 0
    // becomes "user_1" and element N-1 becomes "user_N".
    std::array<std::string, N> all;
    // The cast matters because %d expects an int, while the loop counter is a std::size_t, which
    // can be wider.
    for (std::size_t i = 0; i < N; ++i) all[i] = stringPrintf(pattern, static_cast<int>(i) + first);
    return all;
}

// Distance in bytes from one command slot to the next in arcCmd and unarcCmd, and also the width
// given to a slot's row. Slot 2 therefore starts 96 bytes into the array. It must agree with the
// layout of ConfigRecord, since it is written here by hand and not taken with sizeof.
constexpr std::size_t kCommandWidth = 48;
// Longest command accepted, in characters. It is below the 48 bytes of a slot and also limits the
// pre and post commands, whose widths come from their own members.
constexpr uint32_t kCommandChars = 45;
// Length limit for directories and for the log and export file names. The storage width is passed
// separately through CFG, so raising this number does not make room in the record.
constexpr uint32_t kPathChars = 47;

// Tables appear in the result in the order in which they are pushed, and rows in the order in
// which they are listed. Tables with a fixed set of rows are written as one initializer; those
// with repeated entries start as a named local, get their rows in a loop and are then moved in.
std::vector<SettingsTable> buildConfigTables() {
    std::vector<SettingsTable> tables;
    // Offsets of the option words shared by many flag rows. A flag row names the word, its width
    // of 2 bytes and the bit, so several rows point at the same offset and differ only in the bit.
    // Pairing a bit constant with the wrong word would compile without complaint and change an
    // unrelated option, so keep the kMb constants with mb, kMail with mail, and so on.
    const std::size_t gen = offsetof(ConfigRecord, genOptions), mb = offsetof(ConfigRecord, mbOptions),
                      mail = offsetof(ConfigRecord, mailOptions), mgr = offsetof(ConfigRecord, mgrOptions),
                      log = offsetof(ConfigRecord, logMask), ping = offsetof(ConfigRecord, pingOptions);

    // Both rows have an empty label, unlike the rows of the other tables. The upper limit is the
    // largest 32-bit value, so the range does not shut out any stored 32-bit counter.
    tables.push_back({"counters",
                      {shown({}, "Made when the configuration was made, kept as the stored tolvo.cfg has it",
                             number("creation_stamp", CFG(creationStamp), 0, UINT32_MAX)),
                       shown({}, "The last MSGID serial handed out; a load never moves it back",
                             number("last_msgid_serial", CFG(lastMsgIdSerial), 0, UINT32_MAX))}});
    // A table groups settings by subject, not by place in the record: busy_flags is a bit of
    // mailOptions, while retear is a bit of mbOptions. The mailer and bbs_program rows pass a
    // width of 1 explicitly, whereas tearline takes its width from the member through CFG.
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
    // The three board numbers start at 0 and end at kHighestBoard. The autorenumber row is written
    // out as a plain initializer because it is a signedNumber; its maximum of 32767 is the largest
    // value that fits a signed integer of 2 bytes. Members not named in that initializer keep the
    // defaults of the row type.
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
    // The max_message_size_kb row needs zeroAllowed because its minimum is 45: 0 is accepted as a
    // special value although it lies below the range, while 44 is not. The other limits, such as
    // max_pkt_size_kb, simply start their range at 0, so they need no such exception. Note that
    // dup_recs_x1024 stores the count in units of 1024, so a value of 4 stands for 4096 messages.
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
    // The flags share mgrOptions, while def_rescan_size is a number in a member of its own.
    // Several labels and help texts contain percent signs, as in %PASSWORD, so they must never be
    // used as a printf pattern.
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
    // These bits record that something is switched off, so the rows use invertedFlag to present
    // them the positive way round. With pingOptions at 0 the five settings read as enabled;
    // turning one off sets its bit. Using flag here instead would reverse the meaning of existing
    // records.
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

    // Kept as a local because the user rows are appended below, after the six fixed ones. Its
    // three flags come from two words: include_sent_mail lies in mbOptions, the other two in
    // mailOptions.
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
    // These arrays are static because the rows keep only views of the strings. As ordinary locals
    // they would be destroyed when the function returns, and the keys and labels in the finished
    // tables would dangle.
    static const std::array<std::string, kScanUserCount> userKeys = numbered<kScanUserCount>("user_%d", 1);
    // The labels count from 1 like the keys, so the row with key "user_3" is labelled " 3 ".
    static const std::array<std::string, kScanUserCount> userLabels = numbered<kScanUserCount>(" %d ", 1);
    // Steps through the users array one whole ScanUserEntry at a time but gives the row only the
    // size of name, so any other members of the entry stay outside it. For i = 2, key "user_3",
    // the offset is two entries past the start. No offset of name is added, so name has to stay
    // the first member of ScanUserEntry.
    for (int i = 0; i < kScanUserCount; ++i)
        personal.fields.push_back(shown(userLabels[i], "Name of user",
                                        text(userKeys[i], offsetof(ConfigRecord, users) + sizeof(ScanUserEntry) * i,
                                             sizeof(ScanUserEntry::name), 35)));
    // Moving hands over the rows without copying them; personal must not be used after this point.
    tables.push_back(std::move(personal));

    // Starts without rows; the loop adds one for each of the kAkaCount entries of akaList.
    SettingsTable addresses{"addresses", {}};
    // Static for the same reason as the user labels. Numbering starts at 0, so index and number
    // agree: "%2d" pads element 1 to "AKA  1" and leaves element 12 as "AKA 12". Element 0 is
    // generated too, but its row is labelled "Main" instead.
    static const std::array<std::string, kAkaCount> akaLabels = numbered<kAkaCount>("AKA %2d", 0);
    // The index is both the argument of akaKey and the position in the record, so the keys follow
    // the stored order of the addresses.
    for (int a = 0; a < kAkaCount; ++a) {
        // Each of the two address menus helps its first item as the main address.
        const bool first = a == 0 || a == kAkaCount / 2;
        // The explicit string_view is needed: with a literal on one side and a std::string on the
        // other, the conditional would produce a temporary std::string, and the stored label would
        // refer to it after its end. Row a covers one address, a whole AkaEntry further on than
        // row a - 1. The fixed width of 10 covers the bytes handled as an address, while the step
        // between rows is sizeof(AkaEntry).
        addresses.fields.push_back(shown(
            a == 0 ? "Main" : std::string_view(akaLabels[a]),
            first ? "Main Address  zone:net/node[.point][-fakenet]" : "AKA  zone:net/node[.point][-fakenet]",
            ofKind(akaKey(a), FieldKind::akaAddress, offsetof(ConfigRecord, akaList) + sizeof(AkaEntry) * a, 10)));
    }
    tables.push_back(std::move(addresses));

    // The group's key serves as its label as well, so the two cannot drift apart.
    SettingsTable groups{"group_names", {}};
    // Names are stored back to back, 27 bytes apiece, with at most 26 characters so that one byte
    // is left over. Group 2 starts 54 bytes into groupNames. The 27 occurs both as the step and as
    // the width, and the two must change together with the record.
    for (int g = 0; g < kGroupCount; ++g)
        groups.fields.push_back(
            shown(groupKey(g), "Description of a group of echomail conferences",
                  text(groupKey(g), offsetof(ConfigRecord, groupNames) + 27 * g, 27, 26, kTextCodePage)));
    tables.push_back(std::move(groups));

    // The max_exports row takes kMinExportsLimit to kMaxExportsLimit and, through zeroAllowed,
    // also 0, which would otherwise fall below the minimum. Its flags lie in genOptions, a word
    // that the autoexport table uses as well, so a new bit has to be checked against both tables.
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
    // These rows share the directory kind and the same length limit. Whether a directory may be
    // left out is said only in the help text: the rows marked "(optional)" are built exactly like
    // the others, so nothing in the row itself enforces it.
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
    // File names use text, not directory, because they name a file; ftscprod_file also carries
    // kTextExistingFile. The flags are bits of logMask written as hex masks in menu order, not in
    // bit order. They are single bits and no two are alike, so one can be switched without
    // touching another; 0x4000 is the only bit of the 16 without a row. Since debug_log_all has
    // its own bit, 0x8000, setting it leaves the individual choices stored as they were.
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
    // The three texts carry kTextNoBlanks and a limit of 56 characters, with the storage width
    // taken from each member. The option word is used by a single row, so its offset is written in
    // place rather than kept in a local.
    tables.push_back(
        {"internet",
         {shown("Send smtp", "Send mail directly from Tolvo if possible",
                flag("send_smtp", offsetof(ConfigRecord, internetOptions), 2, kInternetSendSmtp)),
          shown("Email address", "Email address that will be used as the sender address",
                text("email_address", CFG(emailAddress), 56, kTextNoBlanks)),
          shown("SMTP server", "SMTP server that Tolvo can use to send Internet mail",
                text("smtp_server", CFG(smtpServer), 56, kTextNoBlanks)),
          shown("Author server", "Host (and :port) that \"Say Hi to the author\" sends to; empty: no message is sent",
                text("author_server", CFG(authorServer), 56, kTextNoBlanks))}});

    // The default compression program comes first, so it stays ahead of the slot rows that the
    // loop appends.
    SettingsTable compression{"compression",
                              {shown("Def", "Compression program to be used for nodes not listed in the Node Manager",
                                     choice("def", offsetof(ConfigRecord, defCompression), 1, kCompressionChoices))}};
    // Places a row by its slot number, not by its position in the list: slot s.slot lies at 48 *
    // s.slot bytes into arcCmd. The rows may keep s.key, s.label and s.help as views because they
    // refer to string literals.
    for (const SlotKey& s : kCompressionSlots)
        compression.fields.push_back(
            shown(s.label, s.help,
                  text(s.key, offsetof(ConfigRecord, arcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars)));
    // The pre and post commands have members of their own outside arcCmd, so CFG gives their
    // offset and width and no slot is involved.
    compression.fields.push_back(shown("Pre",
                                       "<program name>.<extension> <switches> of program called before compression",
                                       text("pre", CFG(preArcCmd), kCommandChars)));
    compression.fields.push_back(shown("Post",
                                       "<program name>.<extension> <switches> of program called after compression",
                                       text("post", CFG(postArcCmd), kCommandChars)));
    tables.push_back(std::move(compression));
    // Unlike the compression table this one has no default program row and begins directly with
    // the slots.
    SettingsTable decompression{"decompression", {}};
    // Same arithmetic as for packing but based on unarcCmd, so one slot constant finds the
    // matching command in both arrays.
    for (const SlotKey& s : kDecompressionSlots)
        decompression.fields.push_back(shown(
            s.label, s.help,
            text(s.key, offsetof(ConfigRecord, unarcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars)));
    // Uses the keys "pre" and "post" again; the table name keeps them apart from those for
    // packing.
    decompression.fields.push_back(shown("Pre",
                                         "<program name>.<extension> <switches> of program called before decompression",
                                         text("pre", CFG(preUnarcCmd), kCommandChars)));
    decompression.fields.push_back(shown("Post",
                                         "<program name>.<extension> <switches> of program called after decompression",
                                         text("post", CFG(postUnarcCmd), kCommandChars)));
    tables.push_back(std::move(decompression));

    // Two rows share the label "Use comment", so only their keys, folder_use_comment and
    // bbs_area_use_comment, tell them apart; each belongs to the export path just above it or near
    // it. The last two rows name files and therefore use text, while the other paths are
    // directories. The flags are bits of genOptions, together with those of the system table.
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
                flag("bbs_area_use_comment", gen, 2, kGenBbsAreaUseComment)),
          shown("NNTP groups file", "File to write the news server's groups list (every JAM area) to",
                text("nntp_groups_file", CFG(aeNntpGroupsFile), kPathChars)),
          shown("GoldED+ areas file", "File to write the AREADEF lines of GoldED+ (every area with a base) to",
                text("goldedplus_areas_file", CFG(aeGoldedPlusAreasFile), kPathChars))}});
    return tables;
}

}  // namespace

// The local static is built during the first call, and the language guarantees that this happens
// once even if several threads arrive together. Callers share one unchanging list, so references
// to its tables and rows stay valid until the program's statics are destroyed.
const std::vector<SettingsTable>& configTables() {
    static const std::vector<SettingsTable> tables = buildConfigTables();
    return tables;
}

// Compares table name and key exactly, including case, in a linear search; ("mail",
// "dupe_detection") finds the row of that flag. Both names must exist, since a miss ends the
// program, so text typed by a user or read from a file has to be looked up another way.
ConfigField configField(std::string_view table, std::string_view key) {
    // The loops run over references to the static list, not copies, so t and f still exist after
    // the return. A table that lacks the key does not end the search; the remaining tables are
    // still compared.
    for (const SettingsTable& t : configTables())
        if (t.name == table)
            for (const StoredField& f : t.fields)
                if (f.key == key) return {t, f};
    // Reached only when no row matches. There is no empty ConfigField to report a miss with, and
    // abort never returns, so no return statement has to follow.
    std::abort();
}
