/*
 * Fills the rows that describe the settings menus, joins the menus of five groups into one list
 * sorted by MenuId, and derives shown labels and choice options from them. Rows hold byte offsets
 * into ConfigRecord, not pointers, so the tables are independent of any record until SettingsTree
 * binds them. The sorted list is built once and then shared; menuRows indexes it directly by id,
 * so the ids must run without a gap or a duplicate.
 */
#include "setup/settings/setting_rows.h"

#include "setup/settings/choice_lists.h"

#include <algorithm>
#include <cstdlib>

// The action kind is only a carrier here: displayOnly makes SettingsTree::bind return before it
// attaches an action, so the row can't start anything.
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

// The bit travels in width, while size is that of the whole 16-bit word, since several yes/no rows
// can share one word.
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

// The maximum ends up in MenuItem::extra when the row is bound, the same member that carries the
// option count for a choice row.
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
    // Steps through akaList entry by entry: aka 2 gives the start of the list plus two AkaEntry
    // sizes. The index isn't checked here, so it must be a valid one for akaList. The binding
    // later adds the offset of fakenet within the entry to this.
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
    // Built on the first call and kept until the program ends, so references handed out by
    // settingsMenus and menuRows stay valid.
    static const std::vector<MenuRows> menus = [] {
        std::vector<MenuRows> all;
        // The elements of a braced list are const, so group has to be a copy; with a const
        // reference the std::move below would quietly copy each menu.
        for (auto group : {topMenus(), optionMenus(), listMenus(), systemMenus(), archiverMenus()})
            for (auto& menu : group) all.push_back(std::move(menu));
        // The groups don't follow MenuId order: netmailBoards lies between messageBase and mail,
        // yet it comes from listMenus. Without the sort, menuRows would find the wrong id at an
        // index.
        std::sort(all.begin(), all.end(), [](const MenuRows& a, const MenuRows& b) { return a.id < b.id; });
        return all;
    }();
    return menus;
}

const MenuRows& menuRows(MenuId id) {
    const auto& menus = settingsMenus();
    size_t n = static_cast<size_t>(id);
    // A gap shifts the later menus down by one: without general, index 4 would hold messageBase,
    // and the id comparison catches that. The size test must come first, as it guards the access
    // to menus[n].
    if (n >= menus.size() || menus[n].id != id) std::abort();  // a menu missing from the tables
    return menus[n];
}

std::string shownLabel(const MenuRows& menu, size_t item) {
    const ItemRow& row = menu.items[item];
    if (row.belongs == Belongs::no) return row.label;
    bool more = false;
    for (size_t next = item + 1; next < menu.items.size(); ++next) {
        // Only the next row in the same column decides, so rows of a neighbouring column may stand
        // in between. With A, then B and C both made by under(), then a plain D, B gets the tee
        // and C the corner. When no later row shares the column, more stays false and the corner
        // is used.
        if (menu.items[next].column != row.column) continue;
        more = menu.items[next].belongs == Belongs::toAbove;
        break;
    }
    // ╠═> while more of the run follow, ╚═> for its last row.
    return std::string(more ? "\xCC\xCD> " : "\xC8\xCD> ") + row.label;
}

std::vector<ChoiceOption> choiceOptions(ChoiceId choice) {
    std::span<const Choice> list;
    switch (choice) {
        case ChoiceId::compression: list = kCompressionChoices; break;
        case ChoiceId::mailer: list = kMailerChoices; break;
        case ChoiceId::logStyle: list = kLogStyleChoices; break;
        case ChoiceId::bbsProgram: list = kBbsProgramChoices; break;
        case ChoiceId::tearType: list = kTearlineChoices; break;
        case ChoiceId::colorSet: list = kColorSetChoices; break;
    }
    std::vector<ChoiceOption> options;
    // Values are cut to one byte because a choice is stored through a uint8_t pointer; a value
    // above 255 would not survive.
    for (const Choice& c : list) options.push_back({std::string(c.name), static_cast<uint8_t>(c.value)});
    return options;
}
