#include "setup/settings/setting_rows.h"

#include <algorithm>
#include <cstdlib>

ItemRow blankRow() {
    ItemRow item;
    item.kind = ItemType::action;
    item.flags = item_flag::displayOnly;
    return item;
}

ItemRow infoLine(std::string_view text) {
    ItemRow item = blankRow();
    item.label = std::string(text);
    return item;
}

ItemRow subMenuItem(std::string_view label, int column, MenuId target, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::subMenu;
    item.label = std::string(label);
    item.column = column;
    item.subMenu = target;
    item.help = std::string(help);
    return item;
}

ItemRow actionItem(std::string_view label, int column, ActionId action, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::action;
    item.label = std::string(label);
    item.column = column;
    item.action = action;
    item.help = std::string(help);
    return item;
}

ItemRow yesNoItem(std::string_view label, int column, size_t offset, uint16_t bit, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::yesNo;
    item.label = std::string(label);
    item.column = column;
    item.offset = offset;
    item.size = sizeof(uint16_t);
    item.width = bit;
    item.help = std::string(help);
    return item;
}

ItemRow yesNoInvertedItem(std::string_view label, int column, size_t offset, uint16_t bit, std::string_view help) {
    ItemRow item = yesNoItem(label, column, offset, bit, help);
    item.kind = ItemType::yesNoInverted;
    return item;
}

ItemRow numberItem(std::string_view label, int column, size_t offset, int digits, std::string_view help,
                   unsigned maximum, unsigned minimum) {
    ItemRow item;
    item.kind = ItemType::number16;
    item.label = std::string(label);
    item.column = column;
    item.offset = offset;
    item.size = sizeof(uint16_t);
    item.width = digits;
    item.maximum = maximum;
    item.minimum = minimum;
    item.help = std::string(help);
    return item;
}

ItemRow textItem(ItemType kind, std::string_view label, int column, size_t offset, size_t size, int chars,
                 std::string_view help, uint16_t flags) {
    ItemRow item;
    item.kind = kind;
    item.flags = flags;
    item.label = std::string(label);
    item.column = column;
    item.offset = offset;
    item.size = size;
    item.width = chars;
    item.help = std::string(help);
    return item;
}

ItemRow choiceItem(std::string_view label, int column, size_t offset, ChoiceId choice, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::choice;
    item.label = std::string(label);
    item.column = column;
    item.offset = offset;
    item.size = 1;  // a choice writes the low byte only
    item.choice = choice;
    item.help = std::string(help);
    return item;
}

ItemRow boardItem(std::string_view label, int column, size_t offset, BoardRole role, int aka, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::board;
    item.label = std::string(label);
    item.column = column;
    item.offset = offset;
    item.size = sizeof(uint16_t);
    item.width = 4;
    item.boardRole = role;
    item.index = aka;
    item.help = std::string(help);
    return item;
}

ItemRow addressItem(std::string_view label, int aka, std::string_view help) {
    ItemRow item;
    item.kind = ItemType::nodeNumber;
    item.label = std::string(label);
    item.offset = offsetof(ConfigRecord, akaList) + sizeof(AkaEntry) * static_cast<size_t>(aka);
    item.size = sizeof(AkaEntry);
    item.width = 1;  // with fakenet
    item.index = aka;
    item.help = std::string(help);
    return item;
}

ItemRow under(ItemRow item) {
    item.belongs = Belongs::toAbove;
    return item;
}

const std::vector<MenuRows>& settingsMenus() {
    static const std::vector<MenuRows> menus = [] {
        std::vector<MenuRows> all;
        for (auto group : {topMenus(), optionMenus(), listMenus(), systemMenus(), archiverMenus()})
            for (auto& menu : group) all.push_back(std::move(menu));
        std::sort(all.begin(), all.end(), [](const MenuRows& a, const MenuRows& b) { return a.id < b.id; });
        return all;
    }();
    return menus;
}

const MenuRows& menuRows(MenuId id) {
    const auto& menus = settingsMenus();
    size_t n = static_cast<size_t>(id);
    if (n >= menus.size() || menus[n].id != id) std::abort();  // a menu missing from the tables
    return menus[n];
}

std::string shownLabel(const MenuRows& menu, size_t item) {
    const ItemRow& row = menu.items[item];
    if (row.belongs == Belongs::no) return row.label;
    bool more = false;
    for (size_t next = item + 1; next < menu.items.size(); ++next) {
        if (menu.items[next].column != row.column) continue;
        more = menu.items[next].belongs == Belongs::toAbove;
        break;
    }
    // ╠═> while more of the run follow, ╚═> for its last row.
    return std::string(more ? "\xCC\xCD> " : "\xC8\xCD> ") + row.label;
}

std::vector<ChoiceOption> choiceOptions(ChoiceId choice) {
    switch (choice) {
        case ChoiceId::compression:
            return {{"None", 0xFF}, {"ARC", 0}, {"ZIP", 1}, {"LZH", 2}, {"PAK", 3}, {"ZOO", 4},
                    {"ARJ", 5},     {"SQZ", 6}, {"UC2", 8}, {"RAR", 9}, {"JAR", 10}};
        case ChoiceId::mailer:
            return {{"FrontDoor", 0}, {"InterMail", 1}, {"D'Bridge", 2}, {"Binkley/Portal of Power", 3},
                    {"MainDoor", 4},  {"Xenia", 5}};
        case ChoiceId::logStyle:
            return {{"FrontDoor", 0}, {"QuickBBS", 1}, {"D'Bridge", 2}, {"Binkley", 3}, {"Tolvo (W32)", 4}};
        case ChoiceId::bbsProgram:
            return {{"RemoteAccess < 2.00", 0},
                    {"RemoteAccess 2.00/2.02", 4},
                    {"RemoteAccess >= 2.50", 5},
                    {"SuperBBS", 1},
                    {"QuickBBS", 2},
                    {"TAG", 3},
                    {"ProBoard", 6},
                    {"EleBBS", 7}};
        case ChoiceId::tearType:
            return {{"Default", 0}, {"Custom + TID", 1}, {"Empty + TID", 3}, {"Absent + TID", 5}, {"Default + TID", 6}};
        case ChoiceId::colorSet: return {{"Summer", 0}, {"Winter", 1}, {"Marine", 2}};
    }
    return {};
}
