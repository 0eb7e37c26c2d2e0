#include "setup/text_config/field_tables.h"

#include <array>
#include <cstddef>
#include <string>

#include "config/archiver_commands.h"
#include "config/area_record.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/node_record.h"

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
};
constexpr SlotKey kCompressionSlots[] = {{"arc", kSlotArc}, {"zip", kSlotZip},      {"lzh", kSlotLzh},
                                         {"pak", kSlotPak}, {"zoo", kSlotZoo},      {"arj", kSlotArj},
                                         {"sqz", kSlotSqz}, {"uc2", kSlotUc2},      {"rar", kSlotRar},
                                         {"jar", kSlotJar}, {"custom", kSlotCustom}};
constexpr SlotKey kDecompressionSlots[] = {{"arc", kSlotArc}, {"zip", kSlotZip}, {"lzh", kSlotLzh}, {"pak", kSlotPak},
                                           {"zoo", kSlotZoo}, {"arj", kSlotArj}, {"sqz", kSlotSqz}, {"uc2", kSlotUc2},
                                           {"rar", kSlotRar}, {"jar", kSlotJar}, {"gus", kSlotGus}};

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
                      {number("creation_stamp", CFG(creationStamp), 0, UINT32_MAX),
                       number("last_msgid_serial", CFG(lastMsgIdSerial), 0, UINT32_MAX)}});
    tables.push_back({"general",
                      {text("sysop_name", CFG(sysopName), 35, kTextCodePage),
                       choice("mailer", offsetof(ConfigRecord, mailer), 1, kMailerChoices),
                       flag("busy_flags", mail, 2, kMailBusyFlags),
                       choice("bbs_program", offsetof(ConfigRecord, bbsProgram), 1, kBbsProgramChoices),
                       choice("tearline", CFG(tearType), kTearlineChoices),
                       text("custom", CFG(customTear), 24, kTextCodePage), flag("retear", mb, 2, kMbReTear)}});
    tables.push_back({"message_base",
                      {flag("check_dupe_net_boards", mb, 2, kMbCheckDupeNetBoards),
                       number("bad_message_board", CFG(badBoard), 0, kHighestBoard),
                       flag("imp_netmail_to_sysop", mb, 2, kMbImportNetmailToSysop),
                       number("dupl_message_board", CFG(dupBoard), 0, kHighestBoard),
                       flag("remove_re", mb, 2, kMbRemoveRe),
                       number("recovery_board", CFG(recoveryBoard), 0, kHighestBoard),
                       flag("remove_soft_cr", mb, 2, kMbRemoveSoftCr),
                       {.key = "autorenumber",
                        .kind = FieldKind::signedNumber,
                        .offset = offsetof(ConfigRecord, autoRenumber),
                        .width = 2,
                        .maxValue = 32767},
                       flag("remove_lf", mb, 2, kMbRemoveLf),
                       flag("update_text_after_scan", mb, 2, kMbUpdateTextAfterScan),
                       flag("update_reply_chains", mb, 2, kMbUpdateReplyChains),
                       flag("sort_new_messages", mb, 2, kMbSortNewMessages),
                       flag("scan_always", mb, 2, kMbScanAlways),
                       flag("use_subject", mb, 2, kMbSortUseSubject),
                       flag("quick_toss", mb, 2, kMbQuickToss),
                       text("tossed_areas_list", CFG(tossedAreasList), 45)}});
    tables.push_back({"mail",
                      {flag("never_use_arcmail", mail, 2, kMailNeverUseArcmail),
                       flag("dupe_detection", mail, 2, kMailDupeDetection),
                       flag("out_of_zone", mail, 2, kMailOutOfZone),
                       flag("ignore_msgid", mail, 2, kMailIgnoreMsgId),
                       flag("ext_bundle_names", mail, 2, kMailExtBundleNames),
                       number("dup_recs_x1024", CFG(dupRecsK), 0, 9999),
                       flag("check_pkt_dest", mail, 2, kMailCheckPktDest),
                       {.key = "max_message_size_kb",
                        .kind = FieldKind::number,
                        .offset = offsetof(ConfigRecord, maxMsgSizeKb),
                        .width = 2,
                        .minValue = 45,
                        .maxValue = 9999,
                        .zeroAllowed = true},
                       number("old_message_days", CFG(oldMsgDays), 0, 9999),
                       number("max_pkt_size_kb", CFG(maxPktSizeKb), 0, 9999),
                       number("max_net_msgs", CFG(maxNetMsgs), 0, 9999),
                       number("max_bundle_size_kb", CFG(maxBundleSizeKb), 0, 9999),
                       flag("keep_exported_netmail", mail, 2, kMailKeepExportedNetmail),
                       flag("kill_empty_netmail", mail, 2, kMailKillEmptyNetmail),
                       flag("remove_netmail_kludges", mail, 2, kMailRemoveNetmailKludges),
                       flag("kill_bad_arcmail_msg", mail, 2, kMailKillBadArcmail),
                       flag("set_pvt_on_import", mail, 2, kMailSetPvtOnImport),
                       flag("no_point_in_path", mail, 2, kMailNoPointInPath),
                       flag("daily_mailbundles", mail, 2, kMailDailyBundles)}});
    tables.push_back(
        {"mgr_options",
         {flag("keep_requests", mgr, 2, kMgrKeepRequests), flag("keep_receipts", mgr, 2, kMgrKeepReceipts),
          flag("uplink_areas_list", mgr, 2, kMgrUplinkAreasList),
          number("def_rescan_size", CFG(defRescanSize), 0, 9999), flag("allow_password", mgr, 2, kMgrAllowPassword),
          flag("allow_pktpwd", mgr, 2, kMgrAllowPktPwd), flag("allow_active", mgr, 2, kMgrAllowActive),
          flag("allow_compression", mgr, 2, kMgrAllowCompression), flag("allow_notify", mgr, 2, kMgrAllowNotify),
          flag("allow_autobcl", mgr, 2, kMgrAllowAutoBcl), flag("allow_plus_all", mgr, 2, kMgrAllowPlusAll),
          flag("auto_disconnect", mgr, 2, kMgrAutoDisconnect)}});
    tables.push_back(
        {"ping_trace",
         {invertedFlag("enable_ping", ping, 2, kPingBitNoPing), invertedFlag("enable_trace", ping, 2, kPingBitNoTrace),
          invertedFlag("keep_ping_requests", ping, 2, kPingBitNoKeepPingRequests),
          invertedFlag("keep_ping_responses", ping, 2, kPingBitNoKeepPingResponses),
          invertedFlag("keep_trace_responses", ping, 2, kPingBitNoKeepTraceResponses)}});

    SettingsTable personal{
        "personal_mail",
        {directory("pers_mail_path", CFG(persMailPath), kPathChars), text("topic_1", CFG(topic1), 15, kTextCodePage),
         text("topic_2", CFG(topic2), 15, kTextCodePage), flag("include_netmail", mail, 2, kMailIncludeNetmail),
         flag("include_sent_mail", mb, 2, kMbIncludeSentMail), flag("new_mail_warning", mail, 2, kMailNewMailWarning)}};
    static const std::array<std::string, kScanUserCount> userKeys = [] {
        std::array<std::string, kScanUserCount> keys;
        for (int i = 0; i < kScanUserCount; ++i) keys[i] = "user_" + std::to_string(i + 1);
        return keys;
    }();
    for (int i = 0; i < kScanUserCount; ++i)
        personal.fields.push_back(text(userKeys[i], offsetof(ConfigRecord, users) + sizeof(ScanUserEntry) * i,
                                       sizeof(ScanUserEntry::name), 35));
    tables.push_back(std::move(personal));

    SettingsTable addresses{"addresses", {}};
    for (int a = 0; a < kAkaCount; ++a)
        addresses.fields.push_back(
            ofKind(akaKey(a), FieldKind::akaAddress, offsetof(ConfigRecord, akaList) + sizeof(AkaEntry) * a, 10));
    tables.push_back(std::move(addresses));

    SettingsTable groups{"group_names", {}};
    for (int g = 0; g < kGroupCount; ++g)
        groups.fields.push_back(text(groupKey(g), offsetof(ConfigRecord, groupNames) + 27 * g, 27, 26, kTextCodePage));
    tables.push_back(std::move(groups));

    tables.push_back({"system",
                      {{.key = "max_exports",
                        .kind = FieldKind::number,
                        .offset = offsetof(ConfigRecord, maxExports),
                        .width = 2,
                        .minValue = kMinExportsLimit,
                        .maxValue = kMaxExportsLimit,
                        .zeroAllowed = true},
                       flag("tolvo_mt_aware", gen, 2, kGenTolvoMtAware),
                       flag("tolkit_mt_aware", gen, 2, kGenTolkitMtAware),
                       number("active_time_out", CFG(activeTimeOut), 0, 999),
                       flag("control_codes", gen, 2, kGenControlCodes),
                       flag("monochrome", gen, 2, kGenMonochrome),
                       choice("color_set", offsetof(ConfigRecord, colorSet), 1, kColorSetChoices)}});
    tables.push_back(
        {"directories",
         {directory("message_base", CFG(messageBasePath), kPathChars),
          directory("netmail", CFG(netmailPath), kPathChars), directory("incoming_mail", CFG(inboundPath), kPathChars),
          directory("outgoing_mail", CFG(outboundPath), kPathChars),
          directory("incoming_backup", CFG(inboundBackupPath), kPathChars),
          directory("outgoing_backup", CFG(outboundBackupPath), kPathChars),
          directory("local_pkts", CFG(localPktPath), kPathChars),
          directory("sent_netmail", CFG(sentNetmailPath), kPathChars),
          directory("received_netmail", CFG(rcvdNetmailPath), kPathChars),
          directory("sent_echomail", CFG(sentEchoPath), kPathChars),
          directory("semaphore", CFG(semaphorePath), kPathChars)}});
    tables.push_back({"logging",
                      {choice("log_style", offsetof(ConfigRecord, logStyle), 1, kLogStyleChoices),
                       text("log_file_name", CFG(logFileName), kPathChars),
                       text("areamgr_log", CFG(areaMgrLogName), kPathChars),
                       text("toss_summary", CFG(tossSummaryFile), kPathChars),
                       text("ftscprod_file", CFG(ftscprodFile), kPathChars, kTextExistingFile),
                       flag("inbound_activities", log, 2, 0x0001),
                       flag("unexpected_pwd", log, 2, 0x0010),
                       flag("outbound_activities", log, 2, 0x0002),
                       flag("moving_sent_rcvd_mail", log, 2, 0x0020),
                       flag("pack_routing", log, 2, 0x0080),
                       flag("outbound_echomail", log, 2, 0x0200),
                       flag("netmail_import", log, 2, 0x0400),
                       flag("netmail_export", log, 2, 0x0800),
                       flag("tolvo_statistics", log, 2, 0x0040),
                       flag("message_base_info", log, 2, 0x0100),
                       flag("inbound_packet_info", log, 2, 0x0004),
                       flag("program_execution", log, 2, 0x2000),
                       flag("extended_info", log, 2, 0x0008),
                       flag("file_open_errors", log, 2, 0x1000),
                       flag("debug_log_all", log, 2, 0x8000)}});
    tables.push_back({"internet",
                      {flag("send_smtp", offsetof(ConfigRecord, internetOptions), 2, kInternetSendSmtp),
                       text("email_address", CFG(emailAddress), 56, kTextNoBlanks),
                       text("smtp_server", CFG(smtpServer), 56, kTextNoBlanks)}});

    SettingsTable compression{"compression",
                              {choice("def", offsetof(ConfigRecord, defCompression), 1, kCompressionChoices)}};
    for (const SlotKey& s : kCompressionSlots)
        compression.fields.push_back(
            text(s.key, offsetof(ConfigRecord, arcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars));
    compression.fields.push_back(text("pre", CFG(preArcCmd), kCommandChars));
    compression.fields.push_back(text("post", CFG(postArcCmd), kCommandChars));
    tables.push_back(std::move(compression));
    SettingsTable decompression{"decompression", {}};
    for (const SlotKey& s : kDecompressionSlots)
        decompression.fields.push_back(
            text(s.key, offsetof(ConfigRecord, unarcCmd) + kCommandWidth * s.slot, kCommandWidth, kCommandChars));
    decompression.fields.push_back(text("pre", CFG(preUnarcCmd), kCommandChars));
    decompression.fields.push_back(text("post", CFG(postUnarcCmd), kCommandChars));
    tables.push_back(std::move(decompression));

    tables.push_back({"autoexport",
                      {directory("tolvo_1_02_cfg", CFG(aeOldCfgPath), kPathChars),
                       directory("areas_bbs_path", CFG(aeAreasBbsPath), kPathChars),
                       flag("include_pt", gen, 2, kGenAreasBbsIncludePt),
                       directory("folder_fd_im_path", CFG(aeFolderPath), kPathChars),
                       flag("folder_use_comment", gen, 2, kGenFolderUseComment),
                       directory("areas_gld_path", CFG(aeAreasGldPath), kPathChars),
                       directory("bbs_area_file_path", CFG(aeBbsAreaPath), kPathChars),
                       flag("include_bdr", gen, 2, kGenIncludeBadDupRecovery),
                       flag("bbs_area_use_comment", gen, 2, kGenBbsAreaUseComment)}});
    return tables;
}

#define UPLINK(member) offsetof(UplinkEntry, member), sizeof(UplinkEntry::member)

std::vector<StoredField> buildUplinkFields() {
    const std::size_t options = offsetof(UplinkEntry, uplinkOptions);
    return {ofKind("uplink_system", FieldKind::address, UPLINK(uplink)),
            text("areafix_program", UPLINK(areaFixProg), 8),
            secret(text("areafix_password", UPLINK(areaFixPwd), 16)),
            flag("add_plus_prefix", options, 2, kUplinkAddPlus),
            ofKind("authorized_groups", FieldKind::groupSet, UPLINK(authGroups)),
            flag("unconditional", options, 2, kUplinkUnconditional),
            choice("areas_file_type", UPLINK(areasFileType), kAreasFileTypeChoices),
            choice("bcl_report_type", UPLINK(bclReportType), kBclReportChoices),
            text("areas_file_name", UPLINK(areasFileName), 12, kTextBareName),
            ofKind("origin_address", FieldKind::akaRef, UPLINK(originAka))};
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
    all.push_back({{AREA(areaName)}, text("tag", AREA(areaName), 51, 50, kTextNoBlanks)});
    all.push_back({{AREA(comment), NET(netBoardComment, 51)}, text("comment", AREA(comment), 51, 50, kTextCodePage)});
    if (layout == AreaLayout::areaDefaults)
        all.push_back({{AREA(jamBase)}, directory("jam_mb_name", AREA(jamBase), 61, 50)});
    else
        all.push_back({{AREA(jamBase)}, text("jam_mb_name", AREA(jamBase), 61, 58)});
    if (layout == AreaLayout::areaDefaults)
        all.push_back({{AREA(board)}, choice("board_type", AREA(board), 2, kBoardTypeChoices)});
    else
        all.push_back({{AREA(board), NET(netmailBoard, 2)}, number("board", AREA(board), 2, 0, kHighestBoard)});
    all.push_back({options, flag("local", 0, 2, kAreaLocal)});
    all.push_back({options, flag("active", 0, 2, kAreaActive)});
    all.push_back({{AREA(writeLevel)}, number("write_level", AREA(writeLevel), 2, 0, 32767)});
    all.push_back({options, flag("areafix", 0, 2, kAreaAreaFix)});
    all.push_back({{AREA(groupMask)}, ofKind("group", FieldKind::groupLetter, AREA(groupMask), 4)});
    all.push_back({options, flag("use_seenby", 0, 2, kAreaUseSeenBy)});
    all.push_back({options, flag("security", 0, 2, kAreaSecurity)});
    all.push_back({{AREA(maxMsgs), NET(netBoardMsgs, 2)}, number("messages", 0, 2, 0, 65535)});
    all.push_back({options, flag("arrival_date", 0, 2, kAreaArrivalDate)});
    all.push_back({options, flag("tiny_seenby", 0, 2, kAreaTinySeenBy)});
    all.push_back({options, flag("private", 0, 2, kAreaPrivate)});
    all.push_back({{AREA(daysOld), NET(netBoardDaysOld, 2)}, number("days_old", 0, 2, 0, 999)});
    all.push_back({options, flag("keep_sysop", 0, 2, kAreaKeepSysop)});
    all.push_back({options, flag("tiny_path", 0, 2, kAreaTinyPath)});
    all.push_back({options, invertedFlag("allow_rescan", 0, 2, kAreaNoRescan)});
    all.push_back({{AREA(daysRcvd), NET(netBoardDaysRcvd, 2)}, number("days_rcvd", 0, 2, 0, 999)});
    all.push_back({options, flag("imp_sb_pth", 0, 2, kAreaImportSeenByPath)});
    all.push_back({options, flag("auto_disconnected", 0, 2, kAreaAutoDisconnected)});
    all.push_back({{AREA(originAka)}, ofKind("origin_aka", FieldKind::akaRef, 0, 2)});
    all.push_back({{AREA(seenByAkas)}, ofKind("other_akas", FieldKind::akaSet, 0, 4)});
    all.push_back({{AREA(oldSeenByAkas)}, inGroup({}, ofKind("old_seenby_akas", FieldKind::akaSet, 0, 2))});
    all.push_back({{AREA(originLine)}, text("origin_line", 0, 59, 58, kTextCodePage)});
    if (layout == AreaLayout::area) {
        all.push_back({{AREA(lastScanned)}, ofKind("last_scanned", FieldKind::time, 0, 4)});
        all.push_back({{AREA(lastTossed)}, ofKind("last_tossed", FieldKind::time, 0, 4)});
    }
    all.push_back({{AREA(areaFlags)}, flag("modified", 0, 1, kAreaModified)});

    // "BBS info", for AutoExport.
    const std::string_view bbs = "bbs";
    all.push_back({options, inGroup(bbs, flag("bbs_export", 0, 2, kAreaBbsExport))});
    all.push_back({{AREA(msgKinds), NET(netBoardMsgKinds, 1)}, inGroup(bbs, choice("status", 0, 1, kStatusChoices))});
    all.push_back({{AREA(boardCode)}, inGroup(bbs, number("board_code", 0, 2, 0, 65535))});
    all.push_back({bbsAttr, inGroup(bbs, choice("users", 0, 1, kUsersChoices, kUsersBits))});
    all.push_back({{AREA(qwkName), NET(netBoardQwkName, 13)}, inGroup(bbs, text("qwk_name", 0, 13, 12))});
    all.push_back({{AREA(minAge), NET(netBoardMinAge, 2)}, inGroup(bbs, number("minimum_age", 0, 2, 0, 250))});
    all.push_back({bbsAttr, inGroup(bbs, flag("echoinfo", 0, 1, kBbsEchoInfo))});
    all.push_back({bbsAttr, inGroup(bbs, flag("combined", 0, 1, kBbsCombined))});
    all.push_back({bbsAttr, inGroup(bbs, flag("attaches", 0, 1, kBbsAttaches))});
    all.push_back({bbsAttr, inGroup(bbs, flag("softcrs", 0, 1, kBbsSoftCrs))});
    all.push_back({bbsAttr, inGroup(bbs, flag("deletes", 0, 1, kBbsDeletes))});
    all.push_back({{AREA(bbsGroup), NET(netBoardGroup, 2)}, inGroup(bbs, number("group_ra", 0, 2, 0, 65535))});
    static const std::string altKeys[3] = {"alt_group_1", "alt_group_2", "alt_group_3"};
    for (int k = 0; k < 3; ++k)
        all.push_back({{AREA(bbsAltGroups) + 2u * k, offsetof(ConfigRecord, netBoardAltGroups) + 2u * k, 6},
                       inGroup(bbs, number(altKeys[k], 0, 2, 0, 65535))});
    all.push_back({{AREA(bbsAttr2), NET(netBoardAttr2, 1)}, inGroup(bbs, flag("all_groups", 0, 1, 0x01))});
    all.push_back({{AREA(areaType)}, inGroup(bbs, choice("type", 0, 1, kAreaTypeChoices))});
    all.push_back({{AREA(netReplyBoard)}, inGroup(bbs, number("net_reply", 0, 2, 0, 65535))});
    all.push_back({{AREA(replyStatus), NET(netBoardReplyStatus, 1)},
                   inGroup(bbs, choice("rep_stat", 0, 1, kReplyStatusChoices))});
    all.push_back({bbsAttrEx, inGroup(bbs, flag("default_comb", 0, 2, kBbsDefaultCombined))});
    all.push_back({bbsAttrEx, inGroup(bbs, flag("template", 0, 2, kBbsTemplate))});
    all.push_back({bbsAttrEx, inGroup(bbs, flag("8bit_to_7bit", 0, 2, kBbs8BitTo7Bit))});
    all.push_back({bbsAttrEx, inGroup(bbs, flag("taglines", 0, 2, kBbsTaglines))});
    all.push_back({bbsAttrEx, inGroup(bbs, flag("mail_check", 0, 2, kBbsMailCheck))});
    all.push_back({{AREA(templateSec), tpl, 2}, inGroup(bbs, number("template_level", 0, 2, 0, 32000))});
    all.push_back({{AREA(aliases), NET(netBoardAliases, 1)}, inGroup(bbs, choice("aliases", 0, 1, kAliasesChoices))});
    all.push_back({{AREA(templateFlags), tpl + levels, 8},
                   inGroup(bbs, ofKind("template_flags", FieldKind::securityFlags, 0, 4))});
    all.push_back({{AREA(templateGroups), NET(netBoardTplGroups, 1)},
                   inGroup(bbs, ofKind("groups", FieldKind::numberSet, 0, 1))});
    struct Security {
        std::string_view level, flags, notFlags;
        std::size_t areaOffset, netBase;
    };
    const Security kinds[] = {{"read_level", "read_flags", "read_not_flags", AREA(readSec), read},
                              {"write_level", "write_flags", "write_not_flags", AREA(writeSec), write},
                              {"sysop_level", "sysop_flags", "sysop_not_flags", AREA(sysopSec), sysop}};
    for (const Security& s : kinds) {
        all.push_back({{s.areaOffset, s.netBase, 2}, inGroup(bbs, number(s.level, 0, 2, 0, 65535))});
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
    return {
        text("sysop_name", NODE(sysopName), 35, kTextCodePage),
        ofKind("system", FieldKind::address, NODE(node)),
        ofKind("ref", FieldKind::time, NODE(refTime)),
        ofKind("last_rcvd", FieldKind::time, NODE(lastRcvd)),
        number("autopassive_days", NODE(autoPassiveDays), 0, 9999),
        secret(text("packet_pwd", NODE(packetPwd), 8, kTextNoBlanks | kTextUpperCase)),
        flag("ignore_pwd", options, 2, kNodeIgnorePassword),
        number("autopassive_size", NODE(autoPassiveSizeKb), 0, 9999),
        ofKind("via_system", FieldKind::address, NODE(viaNode)),
        ofKind("last_sent", FieldKind::time, NODE(lastSent)),
        {.key = "use_aka", .kind = FieldKind::akaRef, .offset = offsetof(NodeRecord, useAka), .width = 1, .mask = 1},
        ofKind("new_bundle", FieldKind::time, NODE(lastNewBundle)),
        ofKind("groups", FieldKind::groupSet, NODE(groupMask)),
        ofKind("last_bcl", FieldKind::time, NODE(lastBcl)),
        number("write_level", NODE(writeLevel), 0, 32767),
        choice("capability", NODE(capability), kCapabilityChoices),
        choice("compression", NODE(archiver), kNodeCompressionChoices),
        choice("netmail_flo_status", NODE(outStatus), kOutStatusChoices),
        directory("file_box", NODE(fileBox), 52),
        text("email", NODE(email), 52, kTextNoBlanks),
        flag("active", options, 2, kNodeActive),
        flag("forw_requests", options, 2, kNodeForwardRequests),
        flag("rem_maint", options, 2, kNodeRemoteMaint),
        invertedFlag("sysop_mail", options, 2, kNodeNoSysopMail),
        flag("allow_rescan", options, 2, kNodeAllowRescan),
        flag("tiny_seenbys", options, 2, kNodeTinySeenBy),
        flag("notify", options, 2, kNodeNotify),
        flag("route_point", options, 2, kNodeRoutePoint),
        flag("reformat_date", options, 2, kNodeReformatDate),
        flag("pack_netm", options, 2, kNodePackNetmail),
        number("auto_bcl_days", NODE(autoBclDays), 0, 999),
        secret(text("areamgr_pwd", NODE(areaMgrPwd), 16, kTextNoBlanks))};
}

}  // namespace

const std::vector<SettingsTable>& configTables() {
    static const std::vector<SettingsTable> tables = buildConfigTables();
    return tables;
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

const std::vector<StoredField>& recordFileFields() {
    static const std::vector<StoredField> fields = {
        ofKind("created", FieldKind::time, offsetof(RecordFileTimes, created), 4),
        ofKind("updated", FieldKind::time, offsetof(RecordFileTimes, updated), 4)};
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
