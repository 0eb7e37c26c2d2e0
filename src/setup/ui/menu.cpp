/*
 * Builds menus and measures them while they are filled. addItem widens the menu's label, value and
 * total widths with each item, and the layout code later relies on these sums instead of measuring
 * again. Items should therefore go in through addItem, as one pushed straight into the vector
 * would be missing from the widths and the row count.
 */
#include "setup/ui/menu.h"

#include <algorithm>

#include "common/text/ascii_case.h"

// Also 0 for an empty option list, so a caller must check that there are options before it uses
// the index.
size_t ChoiceList::currentIndex() const {
    if (stored == nullptr) return 0;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].value == *stored) return i;
    return 0;
}

char MenuItem::hotKey() const {
    for (char c : label)
        if (isUpperAscii(c)) return c;
    return 0;
}

Menu newMenu(std::optional<std::string_view> title) {
    Menu menu;
    if (title) menu.title = std::string(*title);
    return menu;
}

bool isTextItem(ItemType type) {
    switch (type) {
        case ItemType::text:
        case ItemType::textNoBlank:
        case ItemType::letters:
        case ItemType::lettersStar:
        case ItemType::directory:
        case ItemType::pathName:
        case ItemType::pathBaseName:
        case ItemType::existingFile:
        case ItemType::packString:
        case ItemType::email: return true;
        default: return false;
    }
}

// For yes/no items width holds the bit mask and for node numbers a fakenet mark, so their screen
// width comes from the kind.
int valueWidthOf(const MenuItem& item) {
    switch (item.kind()) {
        case ItemType::yesNo:
        case ItemType::yesNoInverted: return 3;
        case ItemType::flags: return 8;
        case ItemType::number32: return 10;
        case ItemType::nodeNumber: return 24;
        case ItemType::date: return 11;
        case ItemType::dateTime: return 17;
        case ItemType::choice: {
            int widest = 0;
            if (auto list = std::get_if<ChoiceList*>(&item.value); list && *list)
                for (const auto& option : (*list)->options) widest = std::max(widest, int(option.text.size()));
            return widest;
        }
        case ItemType::action:
        case ItemType::subMenu: return 0;
        default: return item.width;
    }
}

int addItem(Menu& menu, MenuItem item) {
    // A full menu is refused before any width or row is touched.
    if (menu.items.size() >= kMaxMenuItems) return -1;
    int label = static_cast<int>(item.label.size());
    int value = valueWidthOf(item);
    if (item.column == 0) {
        // Only first-column items open a row; items of later columns share the row of the one
        // before them.
        ++menu.rows;
        // The 4 is two cells before the label and two blanks after it: a widest label of 10 gives
        // 14, the offset of the values from the window's left edge.
        menu.labelWidth = std::max(menu.labelWidth, label + 4);
        menu.valueWidth = std::max(menu.valueWidth, value);
        menu.width = std::max(menu.width, menu.labelWidth + menu.valueWidth);
    } else {
        auto it = std::find_if(menu.columns.begin(), menu.columns.end(),
                               [&](const MenuColumn& c) { return c.column == item.column; });
        if (it == menu.columns.end()) it = menu.columns.insert(menu.columns.end(), MenuColumn{item.column, 0, 0});
        it->labelWidth = std::max(it->labelWidth, label);
        it->valueWidth = std::max(it->valueWidth, value);
        // A blank between the widest value and the frame, as in the first column.
        menu.width = std::max(menu.width, item.column + it->labelWidth + 2 + it->valueWidth + 1);
    }
    menu.items.push_back(std::move(item));
    return 0;
}

int Menu::valueOffset(int column) const {
    for (const MenuColumn& c : columns)
        if (c.column == column) return c.labelWidth + 2;
    return 2;
}
