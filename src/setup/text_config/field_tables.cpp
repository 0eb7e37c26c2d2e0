/*
 * Describes where each key of the text form lives in the binary records: offset, width, kind,
 * limits, and label and help where the row has them. Uplink and node tables are plain lists, while
 * the area table comes from one list that is fitted to three layouts by placeFor, which drops rows
 * a layout has no room for. The public functions build their tables on the first call and return
 * references to the same static vectors afterwards. groupKey and akaKey supply key names for
 * groups and AKAs.
 */
#include "setup/text_config/field_tables.h"

#include <array>
#include <cstddef>
#include <string>

#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/pack_rules_file.h"
#include "setup/text_config/field_rows.h"

namespace {

using namespace field_rows;

// Choice lists in menu order.
constexpr Choice kAreasFileTypeChoices[] = {{"Random", 0}, {"<AREANAME> <DESCRIPTION>", 1}, {"BCL", 2}};
constexpr Choice kBclReportChoices[] = {{"None", 0}, {"Changes", 1}, {"Full", 2}};
constexpr Choice kStatusChoices[] = {
    {"Private/public", 0}, {"Private", 1}, {"Public", 2}, {"Read-only", 3}, {"No-reply", 4}};
constexpr Choice kAreaTypeChoices[] = {{"Echomail", 0}, {"Internet", 1}, {"Newsgroup", 2}};
constexpr Choice kReplyStatusChoices[] = {{"Normal", 0}, {"Netmail/normal", 1}, {"Netmail", 2}, {"No replies", 3}};
constexpr Choice kAliasesChoices[] = {{"No", 0}, {"Ask", 1}, {"Yes", 2}};
// The values are bits in place within the attribute byte, not menu positions: 0x28 is 0x20 and
// 0x08 together, and 0x08 alone is the third choice.
constexpr Choice kUsersChoices[] = {{"Real names only", 0}, {"Handles only", 0x28}, {"Pick an alias", 0x08}};
// Mask of the "users" row. The same byte holds the echoinfo, combined, attaches, softcrs and
// deletes flags, so the choice has to be confined to its own bits.
constexpr uint32_t kUsersBits = kBbsAliasesAllowed | kBbsForceHandles;
constexpr Choice kBoardTypeChoices[] = {
    {"Pass through", kDefaultBoardPassThrough}, {"Hudson", kDefaultBoardHudson}, {"JAM", kDefaultBoardJam}};
// Menu order differs from the stored numbers: Custom is 7 but comes after JAR, which is 10, and
// UC2 is 8. Entries can be moved for the menu, but each name must keep its number or existing
// records would show another method.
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

// Expands to two arguments, offset and width, so one UPLINK(x) fills both parameters of a row
// constructor. The width follows the member's declared size.
#define UPLINK(member) offsetof(UplinkEntry, member), sizeof(UplinkEntry::member)

// The order of the rows is the order of the returned table. Text limits are given separately from
// the widths that UPLINK takes from the struct, so a change to a member's size needs its limit
// checked as well. origin_address has mask 0, for which whatKeyTakes does not offer 'auto'.
std::vector<StoredField> buildUplinkFields() {
    // The two flags share this 2-byte word and differ by mask, so they need the offset by itself
    // rather than the UPLINK pair.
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
    // Used for the area and areaDefaults layouts, which both describe an AreaRecord.
    std::size_t areaOffset;
    std::size_t netBase = 0;
    // Distance in bytes from one AKA's element to the next. The default of 0 marks a field the
    // netmail boards don't have, so a row given just AREA(x) is left out of their tables.
    std::size_t netStride = 0;
};

// The largest size_t, which cannot be a real offset; 0 would not do as the mark, since it is the
// valid offset of a record's first member.
constexpr std::size_t kNotPlaced = SIZE_MAX;

// Gives the byte offset of a field in the chosen layout. For a netmail board it steps through the
// per-AKA array: the comment has stride 51, so for AKA 3 it lies at netBoardComment + 153. In the
// other layouts aka has no effect.
std::size_t placeFor(const AreaPlace& place, AreaLayout layout, int aka) {
    if (layout != AreaLayout::netmailBoard) return place.areaOffset;
    if (place.netStride == 0) return kNotPlaced;
    return place.netBase + place.netStride * static_cast<std::size_t>(aka);
}

// Offset alone, unlike UPLINK and NODE, so the area rows state their widths as numbers that must
// agree with AreaRecord.
#define AREA(member) offsetof(AreaRecord, member)
// Expands to two initializers, netBase and netStride, and so must follow the AreaRecord offset in
// an AreaPlace.
#define NET(member, stride) offsetof(ConfigRecord, member), stride

// Collects every candidate row with its place, then resolves the places for the layout at the end.
// The offset given to a row constructor here is provisional: many rows pass 0, others AREA(x), and
// the last loop overwrites both. What decides the position is the AreaPlace in front of the row.
std::vector<StoredField> buildAreaFields(AreaLayout layout, int aka) {
    // Pairs a row with its possible positions until the layout picks one.
    struct Placed {
        AreaPlace place;
        StoredField field;
    };
    // Shared places for rows that are bits of one word or byte. The stride is the size of one
    // AKA's element and matches the width of the flags that use it: 2 for options and bbsAttrEx, 1
    // for bbsAttr.
    const AreaPlace options{AREA(options), NET(netBoardOptions, 2)};
    const AreaPlace bbsAttr{AREA(bbsAttr), NET(netBoardAttr, 1)};
    const AreaPlace bbsAttrEx{AREA(bbsAttrEx), NET(netBoardAttrEx, 2)};
    // Starts of the four security blocks in ConfigRecord. Each begins with the levels, 2 bytes per
    // AKA, followed by the flag entries, 8 bytes per AKA.
    const std::size_t read = offsetof(ConfigRecord, netBoardReadSec), write = offsetof(ConfigRecord, netBoardWriteSec),
                      sysop = offsetof(ConfigRecord, netBoardSysopSec),
                      tpl = offsetof(ConfigRecord, netBoardTemplateSec);
    // Distance from the start of a block to its flag entries, that is, the room the levels take.
    // For AKA 2 the read level is at read + 4 and the read flags are at read + levels + 16.
    const std::size_t levels = offsetof(NetBoardSecurity, entry);
    const std::size_t notFlags = offsetof(NetBoardFlags, notFlags);
    // In an AreaRecord the level and both flag sets of one right sit together in a SecurityEntry,
    // so these are offsets inside that entry rather than inside a block.
    const std::size_t secFlags = offsetof(SecurityEntry, flags), secNot = offsetof(SecurityEntry, notFlags);

    std::vector<Placed> all;
    // Has no NET part, so the tag is absent from the netmail board tables.
    all.push_back(
        {{AREA(areaName)},
         shown("Area name", "Name of the area (echo tag)", text("tag", AREA(areaName), 51, 50, kTextNoBlanks))});
    all.push_back(
        {{AREA(comment), NET(netBoardComment, 51)},
         shown("Comment", "Comment describing the area", text("comment", AREA(comment), 51, 50, kTextCodePage))});
    // Both branches write the same key to the same 61 bytes, but the defaults take a directory of
    // up to 50 characters and a real area a path of up to 58. A netmail board goes through the
    // else branch and then loses the row, as it has no NET part.
    if (layout == AreaLayout::areaDefaults)
        all.push_back({{AREA(jamBase)},
                       shown("JAM MB name", "Directory in which the JAM bases of new areas are made",
                             directory("jam_mb_name", AREA(jamBase), 61, 50))});
    else
        all.push_back({{AREA(jamBase)},
                       shown("JAM MB name", "Path and file name of the JAM message base",
                             text("jam_mb_name", AREA(jamBase), 61, 58))});
    // The board word has two meanings: in the defaults it holds one of the board type values,
    // elsewhere a board number from 0 to kHighestBoard. The keys differ too, board_type against
    // board.
    if (layout == AreaLayout::areaDefaults)
        all.push_back(
            {{AREA(board)}, shown("Board type", "", choice("board_type", AREA(board), 2, kBoardTypeChoices))});
    else
        all.push_back({{AREA(board), NET(netmailBoard, 2)},
                       shown("Board", "Hudson message base board in which messages will be imported",
                             number("board", AREA(board), 2, 0, kHighestBoard))});
    all.push_back({options, shown("Local", "Set to Yes for a non-echomail area", flag("local", 0, 2, kAreaLocal))});
    all.push_back({options, shown("Active", "Set to No to deactivate this area", flag("active", 0, 2, kAreaActive))});
    // The "bbs" group has a write_level key of its own, which is stored in writeSec. The sub-table
    // keeps the two apart, so neither may move to the other's level.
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
    // The stored bit forbids rescans while the key allows them, hence the inverted kind. The node
    // table's allow_rescan is a plain flag, because its bit has the positive sense.
    all.push_back({options, shown("Allow rescan", "Allow rescans for this area",
                                  invertedFlag("allow_rescan", 0, 2, kAreaNoRescan))});
    all.push_back({{AREA(daysRcvd), NET(netBoardDaysRcvd, 2)},
                   shown("# Days rcvd", "Delete received messages older than a number of days (1-999, 0 = no maximum)",
                         number("days_rcvd", 0, 2, 0, 999))});
    all.push_back({options, shown("Imp. SB/Pth", "Import SEEN-BYs and PATH lines into the message base",
                                  flag("imp_sb_pth", 0, 2, kAreaImportSeenByPath))});
    // Not wrapped in shown, so it has neither label nor help text.
    all.push_back({options, flag("auto_disconnected", 0, 2, kAreaAutoDisconnected)});
    all.push_back({{AREA(originAka)},
                   shown("Origin AKA", "Address used for origin line and as packet origin address",
                         ofKind("origin_aka", FieldKind::akaRef, 0, 2))});
    all.push_back({{AREA(seenByAkas)},
                   shown("Other AKAs", "AKAs added to SEEN-BY lines", ofKind("other_akas", FieldKind::akaSet, 0, 4))});
    // The empty group leaves the key in the main table; inGroup is called for the omitWhenZero it
    // sets.
    all.push_back({{AREA(oldSeenByAkas)}, inGroup({}, ofKind("old_seenby_akas", FieldKind::akaSet, 0, 2))});
    all.push_back({{AREA(originLine)},
                   shown("Origin line", "Origin line that will be used for messages from your system",
                         text("origin_line", 0, 59, 58, kTextCodePage))});
    // Scan and toss times belong to one particular area, so the defaults have no such rows.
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
    // Shares the options word with the main flags although its key is in the "bbs" sub-table: the
    // group affects the text form, not the place in the record.
    all.push_back({options, inGroup(bbs, shown("BBS Export", "", flag("bbs_export", 0, 2, kAreaBbsExport)))});
    all.push_back({{AREA(msgKinds), NET(netBoardMsgKinds, 1)},
                   inGroup(bbs, shown("Status", "", choice("status", 0, 1, kStatusChoices)))});
    all.push_back({{AREA(boardCode)}, inGroup(bbs, shown("Board code", "", number("board_code", 0, 2, 0, 65535)))});
    // Passes a mask, unlike the other choices in this table, because the users setting is a few
    // bits of a shared byte.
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
    // Static, because the row constructors take string_views and the rows outlive this call.
    static const std::string altKeys[3] = {"alt_group_1", "alt_group_2", "alt_group_3"};
    static const std::string altLabels[3] = {"Alt Group 1", "Alt Group 2", "Alt Group 3"};
    // Each AKA has its three numbers side by side, so k moves the base by 2 and the stride is 6.
    // Alt group 3 (k = 2) of AKA 3 is at netBoardAltGroups + 4 + 18.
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
    // Its label is the same as that of the "template" flag above, so the key has to differ. The
    // template's level and flags are separate AreaRecord members, not a SecurityEntry, which is
    // why they are not part of the loop below.
    all.push_back(
        {{AREA(templateSec), tpl, 2}, inGroup(bbs, shown("Template", "", number("template_level", 0, 2, 0, 32000)))});
    all.push_back({{AREA(aliases), NET(netBoardAliases, 1)},
                   inGroup(bbs, shown("Aliases", "", choice("aliases", 0, 1, kAliasesChoices)))});
    all.push_back({{AREA(templateFlags), tpl + levels, 8},
                   inGroup(bbs, ofKind("template_flags", FieldKind::securityFlags, 0, 4))});
    all.push_back({{AREA(templateGroups), NET(netBoardTplGroups, 1)},
                   inGroup(bbs, shown("Groups", "", ofKind("groups", FieldKind::numberSet, 0, 1)))});
    // The names and the two base offsets of one access right, from which the loop makes three
    // rows: level, required flags and not-flags.
    struct Security {
        std::string_view level, flags, notFlags, label;
        std::size_t areaOffset, netBase;
    };
    const Security kinds[] = {{"read_level", "read_flags", "read_not_flags", "Read", AREA(readSec), read},
                              {"write_level", "write_flags", "write_not_flags", "Write", AREA(writeSec), write},
                              {"sysop_level", "sysop_flags", "sysop_not_flags", "SysOp", AREA(sysopSec), sysop}};
    for (const Security& s : kinds) {
        // The level is read at the very start of the SecurityEntry, with no offset added, so it
        // must remain that struct's first member. Levels are 2 bytes apart per AKA in
        // ConfigRecord.
        all.push_back(
            {{s.areaOffset, s.netBase, 2}, inGroup(bbs, shown(s.label, {}, number(s.level, 0, 2, 0, 65535)))});
        // The flag rows step by 8, the size of a whole entry with both flag sets, though each row
        // covers 4 bytes. For AKA 1 the flags are at base + levels + 8, and the not-flags lie
        // notFlags bytes further on.
        all.push_back({{s.areaOffset + secFlags, s.netBase + levels, 8},
                       inGroup(bbs, ofKind(s.flags, FieldKind::securityFlags, 0, 4))});
        all.push_back({{s.areaOffset + secNot, s.netBase + levels + notFlags, 8},
                       inGroup(bbs, ofKind(s.notFlags, FieldKind::securityFlags, 0, 4))});
    }
    // The marker byte exists in AreaRecord alone, so the row is left out for the netmail boards.
    if (layout != AreaLayout::netmailBoard) {
        StoredField order =
            ofKind("flags_before_not_flags", FieldKind::marker, AREA(securityOrder), 1, kSecurityOrderCurrent);
        // Set directly instead of through inGroup, which would also turn on omitWhenZero; this row
        // keeps that member's default.
        order.group = bbs;
        all.push_back({{AREA(securityOrder)}, order});
    }

    std::vector<StoredField> fields;
    for (Placed& p : all) {
        const std::size_t offset = placeFor(p.place, layout, aka);
        // Drops rows such as tag, group, origin_aka and net_reply from a netmail board table,
        // since ConfigRecord has no per-AKA array for them here.
        if (offset == kNotPlaced) continue;
        // Replaces the provisional offset. Without this step the rows built with 0 would all point
        // at the start of the record.
        p.field.offset = offset;
        fields.push_back(p.field);
    }
    return fields;
}

// Offset and width as two arguments, like UPLINK but for NodeRecord.
#define NODE(member) offsetof(NodeRecord, member), sizeof(NodeRecord::member)

// Rows for one NodeRecord. use_aka is spelled out as an initializer, and its mask of 1 makes
// whatKeyTakes offer 'auto', which the uplink's origin_address does not get. sysop_mail is
// inverted because its bit means that the mail is withheld. Text rules are bits and can be
// combined, as packet_pwd does with no blanks and upper case.
std::vector<StoredField> buildNodeFields() {
    // Offset of the 2-byte word that the node's flags share, each with its own mask.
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

const std::vector<StoredField>& uplinkFields() {
    // Built on the first call; C++ runs the initialization of a local static once even when
    // several threads arrive together.
    static const std::vector<StoredField> fields = buildUplinkFields();
    return fields;
}

// The first call builds the tables of every layout, whichever one is asked for. aka matters for
// netmailBoard alone.
const std::vector<StoredField>& areaFields(AreaLayout layout, int aka) {
    static const std::vector<StoredField> area = buildAreaFields(AreaLayout::area, 0);
    static const std::vector<StoredField> defaults = buildAreaFields(AreaLayout::areaDefaults, 0);
    static const std::array<std::vector<StoredField>, kAkaCount> boards = [] {
        std::array<std::vector<StoredField>, kAkaCount> all;
        // One table per AKA, as the offsets themselves differ: a 2-byte field of AKA 5 is 10 bytes
        // beyond that of AKA 0.
        for (int a = 0; a < kAkaCount; ++a) all[a] = buildAreaFields(AreaLayout::netmailBoard, a);
        return all;
    }();
    switch (layout) {
        case AreaLayout::area: return area;
        case AreaLayout::areaDefaults: return defaults;
        // Leaves the switch for the return below, which needs aka to pick the table.
        case AreaLayout::netmailBoard: break;
    }
    // The remainder keeps the index inside the array, so aka equal to kAkaCount selects the table
    // of AKA 0.
    return boards[static_cast<std::size_t>(aka) % kAkaCount];
}

const std::vector<StoredField>& nodeFields() {
    static const std::vector<StoredField> fields = buildNodeFields();
    return fields;
}

const std::vector<StoredField>& packRuleFields() {
    // A single text covers the whole rule record from offset 0, with a limit one character below
    // its size.
    static const std::vector<StoredField> fields = {text("rules", 0, kPackRuleSize, kPackRuleSize - 1)};
    return fields;
}

const std::vector<StoredField>& recordFileFields() {
    // The labels are empty and just the help text is given. Both times are 4 bytes wide and lie in
    // RecordFileTimes, not in a record.
    static const std::vector<StoredField> fields = {
        shown({}, "When the file was made", ofKind("created", FieldKind::time, offsetof(RecordFileTimes, created), 4)),
        shown({}, "When the file was last written",
              ofKind("updated", FieldKind::time, offsetof(RecordFileTimes, updated), 4))};
    return fields;
}

// Group 0 gives "A" and 25 gives "Z". The view points into a string literal and stays valid. 26
// gives an empty view, and anything beyond makes substr throw std::out_of_range.
std::string_view groupKey(int group) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return kLetters.substr(static_cast<std::size_t>(group), 1);
}

// AKA 0 is "main" and the others are numbered, so 1 gives "aka_1". aka must be from 0 to kAkaCount
// - 1, as there is no wrapping here like that in areaFields.
std::string_view akaKey(int aka) {
    // The strings are static because the function returns views into them, which would dangle if
    // the names were made anew on each call.
    static const std::array<std::string, kAkaCount> keys = [] {
        std::array<std::string, kAkaCount> all;
        all[0] = "main";
        for (int a = 1; a < kAkaCount; ++a) all[a] = "aka_" + std::to_string(a);
        return all;
    }();
    return keys[static_cast<std::size_t>(aka)];
}
