// The menus of one item per address, group, user or netmail board.
#include "common/text/string_printf.h"
#include "setup/settings/setting_rows.h"
#include "setup/text_config/field_tables.h"

namespace {

// AKA 0 is the main address. The number is padded to two places, so labels 1 to 31 have equal
// width.
std::string akaLabel(int aka) { return aka == 0 ? std::string("Main") : stringPrintf("AKA %2d", aka); }

// Both first and last are included.
MenuRows addressMenu(MenuId id, std::string_view title, int first, int last) {
    MenuRows menu{id, std::string(title), {}};
    for (int aka = first; aka <= last; ++aka) menu.items.push_back(settingItem("addresses", akaKey(aka)));
    return menu;
}

// Groups run down the columns, but items are added row by row: row 0 takes group 0 and group
// kPerColumn, row 1 the next of each. The halving needs an even kGroupCount, or the last group
// gets no item.
MenuRows groupNamesMenu() {
    constexpr int kPerColumn = kGroupCount / 2;
    MenuRows menu{MenuId::groupNames, "Group names", {}};
    for (int row = 0; row < kPerColumn; ++row)
        for (int half = 0; half < 2; ++half) {
            int group = row + half * kPerColumn;
            menu.items.push_back(settingItem("group_names", groupKey(group), half * 32));
        }
    return menu;
}

// Eight rows of four: AKA r, r+8, r+16 and r+24 in row r.
MenuRows netmailBoardsMenu() {
    constexpr int kRows = 8;
    constexpr int kColumnStep = 13;  // label, two blanks and "None", and a blank before the next
    MenuRows menu{MenuId::netmailBoards, "Netmail boards", {}};
    for (int row = 0; row < kRows; ++row)
        for (int quarter = 0; quarter < 4; ++quarter) {
            int aka = row + quarter * kRows;
            // The offset picks one element of the netmailBoard array: AKA 10 is in row 2, column
            // 13, and its value lies 20 bytes past the array's start. The same AKA number is the
            // item's index within its role.
            menu.items.push_back(boardItem(akaLabel(aka), quarter * kColumnStep,
                                           SETTING_FIELD(netmailBoard) + sizeof(uint16_t) * static_cast<size_t>(aka),
                                           BoardRole::netmail, aka,
                                           "Netmail board in the RemoteAccess/SuperBBS/QuickBBS/TAG message base"));
        }
    return menu;
}

MenuRows usersMenu() {
    MenuRows menu{MenuId::users, "Users", {}};
    // Keys count from 1, so user 0 is stored under "user_1".
    for (int user = 0; user < kScanUserCount; ++user)
        menu.items.push_back(settingItem("personal_mail", "user_" + std::to_string(user + 1)));
    return menu;
}

}  // namespace

// The two address ranges meet at 15 and 16 without overlap.
std::vector<MenuRows> listMenus() {
    return {addressMenu(MenuId::addresses1, "Addresses 1", 0, 15),
            addressMenu(MenuId::addresses2, "Addresses 2", 16, 31), groupNamesMenu(), netmailBoardsMenu(), usersMenu()};
}
