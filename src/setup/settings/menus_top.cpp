// The menus that lead to the others: Main, Miscellaneous (options), System info,
// Import/export with Import config and AutoExport.
#include "setup/settings/setting_rows.h"

namespace {

// The root of the menu tree. A subMenuItem names the menu it opens by MenuId, while an actionItem
// names a run or editor by ActionId and has no rows of its own here. The zero is the column, so
// each entry has its own row. The last text of an entry is its help line, separate from the label.
MenuRows mainMenu() {
    return {MenuId::main,
            "Main",
            {
                blankRow(),
                subMenuItem("Miscellaneous", 0, MenuId::miscellaneousOptions, "Miscellaneous options"),
                subMenuItem("System info", 0, MenuId::systemInfo, "System related options"),
                subMenuItem("Import/export", 0, MenuId::importExport, "Import or export configuration information"),
                actionItem("Uplink manager", 0, ActionId::uplinkManager, "Uplink manager configuration"),
                actionItem("Pack manager", 0, ActionId::packManager, "Netmail routing configuration"),
                actionItem("Node manager", 0, ActionId::nodeManager, "Connected systems configuration"),
                actionItem("Area manager", 0, ActionId::areaManager, "Area (conference) configuration"),
                blankRow(),
            }};
}

// Labels and menu titles are separate texts: the entry "Mail options" opens the menu titled
// "Mail". Renaming one leaves the other as it was. The help lines of the two address entries
// repeat the ranges given to addressMenu in listMenus, 0 to 15 and 16 to 31, with 0 as the main
// address, so a change of the split must be made in both places.
MenuRows miscellaneousOptionsMenu() {
    return {
        MenuId::miscellaneousOptions,
        "Miscellaneous",
        {
            blankRow(),
            subMenuItem("General options", 0, MenuId::general, "General options"),
            subMenuItem("Message base", 0, MenuId::messageBase, "Message base related options"),
            subMenuItem("Mail options", 0, MenuId::mail, "Mailflow related options"),
            subMenuItem("Mgr options", 0, MenuId::mgrOptions, "Mgr related options"),
            subMenuItem("Ping/trace options", 0, MenuId::pingTrace, "Ping/trace related options"),
            subMenuItem("Personal mail", 0, MenuId::personalMail, "Personal mail settings"),
            actionItem("Say Hi to the author", 0, ActionId::messageToAuthor, "Send a message to the Tolvo developer"),
            blankRow(),
            subMenuItem("Addresses 1", 0, MenuId::addresses1, "Main address and AKA's 1-15"),
            subMenuItem("Addresses 2", 0, MenuId::addresses2, "AKA's 16-31"),
            subMenuItem("Group names", 0, MenuId::groupNames, "Description of groups of echomail conferences"),
            actionItem("AreaMgr defaults", 0, ActionId::areaDefaults,
                       "Default settings used for new areas: origin line, message base maintenance"),
        }};
}

// Every entry here opens a submenu. The first four lead to the menus of systemMenus, the two after
// the second blank row to those of archiverMenus. As the ids are the only link, an entry added
// here also needs a menu with that id in one of the lists.
MenuRows systemInfoMenu() {
    return {
        MenuId::systemInfo,
        "System info",
        {
            blankRow(),
            subMenuItem("Miscellaneous", 0, MenuId::miscellaneousSystem, "File handles, colors, buffer sizes"),
            subMenuItem("Directories", 0, MenuId::directories, "Various path names"),
            subMenuItem("Logging", 0, MenuId::logging, "Log file settings"),
            subMenuItem("Internet", 0, MenuId::internet, "Internet mail settings"),
            blankRow(),
            subMenuItem("Compression", 0, MenuId::compression, "Programs and switches used to compress mailbundles"),
            subMenuItem("Decompression", 0, MenuId::decompression,
                        "Programs and switches used to decompress mailbundles"),
        }};
}

// The listing entries share one ActionId, so the id alone doesn't say which list was chosen; code
// that must tell them apart needs something else from the item, such as its label. Keep that in
// mind before rewording a label. Import config and AutoExport below the blank row are submenus,
// not actions.
MenuRows importExportMenu() {
    return {
        MenuId::importExport,
        "Import/export",
        {
            blankRow(),
            actionItem("List area config", 0, ActionId::listing, "List area configuration"),
            actionItem("List node config", 0, ActionId::listing, "List node configuration"),
            actionItem("List pack config", 0, ActionId::listing, "List Pack Manager configuration"),
            actionItem("List groups", 0, ActionId::listing, "List all existing groups and the areas belonging to them"),
            actionItem("List member", 0, ActionId::listing, "List all conferences received by one system"),
            actionItem("List Hudson boards", 0, ActionId::listing, "List Hudson message base boards"),
            actionItem("List JAM boards", 0, ActionId::listing, "List JAM message base boards"),
            actionItem("List PT areas", 0, ActionId::listing, "List all passthrough areas"),
            actionItem("List general info", 0, ActionId::listing, "List general configuration"),
            blankRow(),
            subMenuItem("Import config", 0, MenuId::importConfig,
                        "Import FD/IMAIL/Areas.BBS node and area configuration files"),
            subMenuItem("AutoExport", 0, MenuId::autoExport,
                        "Automatically create GoldEd/FM/RA/Other BBS's area files and Areas.BBS"),
        }};
}

// As with the listings, one ActionId serves all entries, so the id doesn't tell which format was
// picked. The blank rows only group the sources. Most area imports and node imports are separate
// entries, because they fill different files: tolvo.ar for areas, tolvo.nod for nodes. The last
// two each take addresses, links and areas in one run.
MenuRows importConfigMenu() {
    return {
        MenuId::importConfig,
        "Import config",
        {
            blankRow(),
            actionItem("Import Areas.BBS", 0, ActionId::import, "Convert Areas.BBS into tolvo.ar"),
            actionItem("Import RA info", 0, ActionId::import,
                       "Import RA area (security) info into an existing Tolvo areas file"),
            actionItem("Import Folder.FD", 0, ActionId::import, "Convert FrontDoor's Folder.FD into tolvo.ar"),
            actionItem("Import Backbone.NA", 0, ActionId::import, "Import descriptions from Backbone.NA into tolvo.ar"),
            blankRow(),
            actionItem("Import AreaFile.FD", 0, ActionId::import, "Convert TosScan's AreaFile.FD into tolvo.ar"),
            actionItem("Import NodeFile.FD", 0, ActionId::import, "Convert TosScan's NodeFile.FD into tolvo.nod"),
            blankRow(),
            actionItem("Import AREAFILE.GE", 0, ActionId::import,
                       "Convert GECHO's AREAFILE.GE into tolvo.ar (GECHO 1.00 and up)"),
            actionItem("Import NODEFILE.GE", 0, ActionId::import,
                       "Convert GECHO's NODEFILE.GE into tolvo.nod (GECHO 1.00 and up)"),
            actionItem("Import V1 areas", 0, ActionId::import,
                       "Convert the areas of a 1.46 format configuration into tolvo.ar"),
            actionItem("Import V1 nodes", 0, ActionId::import,
                       "Convert the nodes of a 1.46 format configuration into tolvo.nod"),
            actionItem("Import IMAIL.Ar", 0, ActionId::import,
                       "Convert IMAIL's IMAIL.AR into tolvo.ar (IMAIL 1.40 and up)"),
            actionItem("Import IMAIL.Nd", 0, ActionId::import,
                       "Convert IMAIL's IMAIL.Nd into tolvo.nod (IMAIL 1.40 and up)"),
            blankRow(),
            actionItem("Import fidoconfig", 0, ActionId::import,
                       "Add the addresses, links and areas of a fidoconfig file and its includes"),
            actionItem("Import crashmail prefs", 0, ActionId::import,
                       "Add the addresses, links and areas of a crashmail prefs file"),
        }};
}

// The only menu in this group with stored settings, from the "autoexport" table. The warning comes
// first so that it is seen before any path is filled in. Each under item qualifies the export path
// above it: include_pt goes with areas_bbs_path, and both include_bdr and bbs_area_use_comment go
// with bbs_area_file_path. The blank rows keep these groups apart, so a new option for an export
// belongs before the next blank row.
MenuRows autoExportMenu() {
    const auto item = settingItems("autoexport");
    return {MenuId::autoExport,
            "AutoExport",
            {
                subMenuItem("* WARNING *", 0, MenuId::warning, "Read this message before using AutoExport !"),
                blankRow(),
                item("tolvo_1_02_cfg"),
                item("areas_bbs_path"),
                under(item("include_pt")),
                blankRow(),
                item("folder_fd_im_path"),
                under(item("folder_use_comment")),
                blankRow(),
                item("areas_gld_path"),
                blankRow(),
                item("bbs_area_file_path"),
                under(item("include_bdr")),
                under(item("bbs_area_use_comment")),
                blankRow(),
                asPathName(item("nntp_groups_file")),
                asPathName(item("goldedplus_areas_file")),
            }};
}

// A message built as a menu: its rows are text lines with no setting, submenu or action behind
// them. The sentences are broken by hand across the rows, so a change of wording means dividing
// the lines again. The run of blanks in the last row pushes the key hint to the right.
MenuRows warningMenu() {
    return {MenuId::warning,
            "WARNING",
            {
                infoLine("Tolconf's AutoExport feature overwrites existing"),
                infoLine("area configuration files! Any information stored"),
                infoLine("in those files not present in Tolconf's Area Manager"),
                infoLine("will be lost.                Press ESC to continue."),
            }};
}

}  // namespace

// A new menu needs two things: its builder called in one of these lists, and an entry elsewhere
// that names its id. Warning, for example, is built here and reached from AutoExport, which is
// itself reached from Import/export.
std::vector<MenuRows> topMenus() {
    return {mainMenu(),         miscellaneousOptionsMenu(), systemInfoMenu(), importExportMenu(),
            importConfigMenu(), autoExportMenu(),           warningMenu()};
}
