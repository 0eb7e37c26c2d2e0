#include "setup/settings/setting_rows.h"

#include <algorithm>
#include <cstdlib>

#include "setup/settings/choice_lists.h"
#include "setup/text_config/field_tables.h"

namespace {

int digitsOf(unsigned value) {
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The menu's list for a row's choices: the same arrays, so the same address.
ChoiceId choiceIdOf(std::span<const Choice> choices) {
    const std::pair<ChoiceId, const Choice*> lists[] = {
        {ChoiceId::compression, kCompressionChoices}, {ChoiceId::mailer, kMailerChoices},
        {ChoiceId::logStyle, kLogStyleChoices},       {ChoiceId::bbsProgram, kBbsProgramChoices},
        {ChoiceId::tearType, kTearlineChoices},       {ChoiceId::colorSet, kColorSetChoices}};
    for (const auto& [id, list] : lists)
        if (list == choices.data()) return id;
    return ChoiceId::row;
}

ItemType textKind(const StoredField& f) {
    if (f.kind == FieldKind::directory) return ItemType::directory;
    if ((f.textRules & kTextExistingFile) != 0) return ItemType::existingFile;
    if ((f.textRules & kTextNoBlanks) != 0) return ItemType::textNoBlank;
    return ItemType::text;
}

}  // namespace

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

ItemRow under(ItemRow item) {
    item.belongs = Belongs::toAbove;
    return item;
}

ItemRow settingItem(std::string_view table, std::string_view key, int column) {
    const auto [settings, f] = configField(table, key);
    return rowItem(settings.name, f, column);
}

ItemRow rowItem(std::string_view table, const StoredField& f, int column) {
    ItemRow item;
    item.table = table;
    item.field = &f;
    item.label = std::string(f.label);
    item.help = std::string(f.help);
    item.column = column;
    item.offset = f.offset;
    switch (f.kind) {
        case FieldKind::flag:
        case FieldKind::invertedFlag:
            item.kind = f.kind == FieldKind::flag ? ItemType::yesNo : ItemType::yesNoInverted;
            item.size = sizeof(uint16_t);
            item.width = static_cast<int>(f.mask);
            break;
        case FieldKind::number:
        case FieldKind::signedNumber:
            item.kind = ItemType::number16;
            item.size = sizeof(uint16_t);
            item.width = digitsOf(f.maxValue);
            item.maximum = f.maxValue;
            item.minimum = f.minValue;
            break;
        case FieldKind::text:
        case FieldKind::directory:
            item.kind = textKind(f);
            item.size = f.width;
            item.width = static_cast<int>(f.maxValue);
            break;
        case FieldKind::choice:
            item.kind = ItemType::choice;
            item.size = 1;  // a choice writes the low byte only
            item.choice = choiceIdOf(f.choices);
            // A choice in some bits of a byte that holds other settings too: the editor binds it.
            if (f.mask != 0) item.kind = ItemType::descriptor;
            break;
        case FieldKind::akaAddress:
            item.kind = ItemType::nodeNumber;
            item.size = sizeof(AkaEntry);
            item.width = 1;  // with fakenet
            item.index = static_cast<int>((f.offset - offsetof(ConfigRecord, akaList)) / sizeof(AkaEntry));
            break;
        case FieldKind::time:
            item.kind = ItemType::dateTime;
            item.flags |= item_flag::displayOnly;  // set by the programs, shown only
            item.size = 4;
            break;
        case FieldKind::address:
            item.kind = ItemType::nodeNumber;
            item.size = sizeof(FtnAddress);
            break;
        case FieldKind::groupLetter:
        case FieldKind::groupSet:
        case FieldKind::akaSet:
        case FieldKind::numberSet:
            // Edited in a window of their own; the editor binds them.
            item.kind = ItemType::descriptor;
            item.size = f.width;
            break;
        case FieldKind::akaRef:
            item.kind = ItemType::choice;
            item.size = 1;
            item.choice = ChoiceId::row;  // the AKAs of this system, made by the editor
            break;
        default: std::abort();  // a kind no menu item edits
    }
    return item;
}

ItemRow asPathName(ItemRow item) {
    item.kind = ItemType::pathName;
    return item;
}

ItemRow typedUpper(ItemRow item) {
    item.flags |= item_flag::upperCase;
    return item;
}

ItemRow asBoard(ItemRow item, BoardRole role, int index) {
    item.kind = ItemType::board;
    item.width = 4;
    item.maximum = item.minimum = 0;  // the board list, not the number editor, limits it
    item.boardRole = role;
    item.index = index;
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
        case ChoiceId::row: break;
    }
    std::vector<ChoiceOption> options;
    for (const Choice& c : list) options.push_back({std::string(c.name), static_cast<uint8_t>(c.value)});
    return options;
}
