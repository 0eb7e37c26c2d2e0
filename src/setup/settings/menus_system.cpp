// The menus under "System info": Miscellaneous (system), Directories, Logging and Internet settings.
// The items come from the settings' rows of the text form.
#include "setup/settings/setting_rows.h"

namespace {

// The title is the same as that of the options menu in topMenus; only the MenuId tells the two
// apart. So look menus up by id, not by title.
MenuRows miscellaneousSystemMenu() {
    const auto item = settingItems("system");
    return {MenuId::miscellaneousSystem,
            "Miscellaneous",
            {
                blankRow(),
                item("max_exports"),
                item("tolvo_mt_aware"),
                item("tolkit_mt_aware"),
                item("active_time_out"),
                item("control_codes"),
                blankRow(),
                item("monochrome"),
                item("color_set"),
            }};
}

// Keys are unique only within their table: "message_base" here is a directory, while elsewhere the
// same word names the table of message base options.
MenuRows directoriesMenu() {
    const auto item = settingItems("directories");
    return {MenuId::directories,
            "Directories",
            {
                item("message_base"),
                item("netmail"),
                item("incoming_mail"),
                item("outgoing_mail"),
                item("incoming_backup"),
                item("outgoing_backup"),
                blankRow(),
                item("local_pkts"),
                item("sent_netmail"),
                item("received_netmail"),
                item("sent_echomail"),
                item("semaphore"),
            }};
}

// The first part, down to the blank row, has one item per row; the activity switches below it form
// two columns, the right one at 32. extended_info belongs to inbound_packet_info, the item above
// it in the left column, although program_execution comes between them in the list. debug_log_all
// has no partner, so it ends the menu alone on its row.
MenuRows loggingMenu() {
    const auto item = settingItems("logging");
    return {MenuId::logging,
            "Logging",
            {
                item("log_style"),
                asPathName(item("log_file_name")),
                asPathName(item("areamgr_log")),
                asPathName(item("toss_summary")),
                item("ftscprod_file"),
                blankRow(),
                item("inbound_activities"),
                item("unexpected_pwd", 32),
                item("outbound_activities"),
                item("moving_sent_rcvd_mail", 32),
                item("pack_routing"),
                item("outbound_echomail", 32),
                item("netmail_import"),
                item("netmail_export", 32),
                item("tolvo_statistics"),
                item("message_base_info", 32),
                item("inbound_packet_info"),
                item("program_execution", 32),
                under(item("extended_info")),
                item("file_open_errors", 32),
                item("debug_log_all"),
            }};
}

// One column without blank rows, all from the "internet" table.
MenuRows internetMenu() {
    const auto item = settingItems("internet");
    return {MenuId::internet,
            "Internet settings",
            {item("send_smtp"), item("email_address"), item("smtp_server"), item("author_server")}};
}

}  // namespace

// Each menu here is opened by an entry of the System info menu, which topMenus builds.
std::vector<MenuRows> systemMenus() {
    return {miscellaneousSystemMenu(), directoriesMenu(), loggingMenu(), internetMenu()};
}
