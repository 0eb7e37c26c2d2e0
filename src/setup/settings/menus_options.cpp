// The option menus under "Miscellaneous": General, Message base, Mail, Mgr options,
// Ping/trace options and Personal mail. The items come from the settings' rows of the text form.
#include "setup/settings/board_choice.h"
#include "setup/settings/setting_rows.h"

namespace {

// The keys are looked up in the "general" table, so each must match a key there. An item wrapped
// in under belongs to the one above it: busy_flags to mailer, custom to tearline. Keep such pairs
// together when reordering.
MenuRows generalMenu() {
    const auto item = settingItems("general");
    return {MenuId::general,
            "General",
            {
                item("sysop_name"),
                blankRow(),
                item("mailer"),
                under(item("busy_flags")),
                item("bbs_program"),
                blankRow(),
                item("tearline"),
                under(item("custom")),
                item("retear"),
            }};
}

// Two columns, filled row by row: an item at column 32 shares the row of the item before it.
// Moving or removing one left-hand item therefore changes which right-hand item stands beside it.
// Where the left side has nothing to show, a blank row holds its place, as before
// update_text_after_scan.
MenuRows messageBaseMenu() {
    const auto item = settingItems("message_base");
    // The index uses the numbering of boardsTakenFor: 0 bad, 1 duplicate, 2 recovery. With a wrong
    // one, the item's own board would count as taken and another item's board as free.
    const auto board = [&item](std::string_view key, int index) {
        return asBoard(item(key), BoardRole::system, index);
    };
    return {MenuId::messageBase,
            "Message base",
            {
                subMenuItem("Netmail boards", 0, MenuId::netmailBoards, "Netmail boards in the message base"),
                item("check_dupe_net_boards", 32),
                board("bad_message_board", kBadBoardIndex),
                item("imp_netmail_to_sysop", 32),
                board("dupl_message_board", kDupBoardIndex),
                item("remove_re", 32),
                board("recovery_board", kRecoveryBoardIndex),
                item("remove_soft_cr", 32),
                item("autorenumber"),
                item("remove_lf", 32),
                blankRow(),
                item("update_text_after_scan", 32),
                blankRow(),
                item("update_reply_chains"),
                item("sort_new_messages"),
                item("scan_always", 32),
                under(item("use_subject")),
                item("quick_toss", 32),
                blankRow(),
                asPathName(item("tossed_areas_list")),
            }};
}

// The right column starts at 28 here instead of 32. The parent of an under item is the one above
// it in the same column, not the one before it in the list: ignore_msgid belongs to
// dupe_detection, although out_of_zone comes between them. Insert new items in pairs, or the
// columns shift against each other.
MenuRows mailMenu() {
    const auto item = settingItems("mail");
    return {MenuId::mail,
            "Mail",
            {
                item("never_use_arcmail"),
                item("dupe_detection", 28),
                under(item("out_of_zone")),
                under(item("ignore_msgid", 28)),
                item("ext_bundle_names"),
                under(item("dup_recs_x1024", 28)),
                item("check_pkt_dest"),
                item("max_message_size_kb", 28),
                blankRow(),
                item("old_message_days", 28),
                item("max_pkt_size_kb"),
                item("max_net_msgs", 28),
                item("max_bundle_size_kb"),
                item("keep_exported_netmail", 28),
                item("kill_empty_netmail"),
                item("remove_netmail_kludges", 28),
                item("kill_bad_arcmail_msg"),
                item("set_pvt_on_import", 28),
                item("no_point_in_path"),
                item("daily_mailbundles", 28),
            }};
}

// A single column, so the list order is the order on screen and items can be moved freely.
MenuRows mgrMenu() {
    const auto item = settingItems("mgr_options");
    return {MenuId::mgrOptions,
            "Mgr options",
            {
                blankRow(),
                item("keep_requests"),
                item("keep_receipts"),
                item("uplink_areas_list"),
                item("def_rescan_size"),
                item("allow_password"),
                item("allow_pktpwd"),
                item("allow_active"),
                item("allow_compression"),
                item("allow_notify"),
                item("allow_autobcl"),
                item("allow_plus_all"),
                item("auto_disconnect"),
            }};
}

// The switches that enable ping and trace come first, then those that keep the messages.
MenuRows pingTraceMenu() {
    const auto item = settingItems("ping_trace");
    return {MenuId::pingTrace,
            "Ping/trace options",
            {
                blankRow(),
                item("enable_ping"),
                item("enable_trace"),
                item("keep_ping_requests"),
                item("keep_ping_responses"),
                item("keep_trace_responses"),
            }};
}

// The two topics belong to pers_mail_path and take typed text in upper case. The Users entry opens
// a menu built in listMenus, whose items come from this same "personal_mail" table under the keys
// "user_1" and up.
MenuRows personalMailMenu() {
    const auto item = settingItems("personal_mail");
    return {MenuId::personalMail,
            "Personal mail",
            {
                item("pers_mail_path"),
                under(typedUpper(item("topic_1"))),
                under(typedUpper(item("topic_2"))),
                item("include_netmail"),
                item("include_sent_mail"),
                item("new_mail_warning"),
                subMenuItem("Users", 0, MenuId::users, "Scan echo/netmail messages also for the names of these users"),
            }};
}

}  // namespace

// Menus refer to each other by MenuId, so a submenu entry can name a menu from another list, as
// Message base does with the netmail boards.
std::vector<MenuRows> optionMenus() {
    return {generalMenu(), messageBaseMenu(), mailMenu(), mgrMenu(), pingTraceMenu(), personalMailMenu()};
}
