/*
 * Turns the static menu tables into menus whose items work directly on the fields of one
 * ConfigRecord. The constructor passes each table row through bind, which chooses the item's value
 * by the row's kind. Items keep pointers into the record and into the tree's own menus_ and
 * choices_, and board and action items also capture the tree, so record and tree must both stay in
 * place while a menu is in use.
 */
#include "setup/settings/settings_tree.h"

#include <cstdlib>

#include "setup/settings/row_binding.h"
#include "setup/ui/item_text.h"

namespace {

template <typename T>
T* fieldAt(std::byte* base, size_t offset) {
    return reinterpret_cast<T*>(base + offset);
}

}  // namespace

SettingsTree::SettingsTree(ConfigRecord& cfg, TreeHooks hooks)
    : base_(reinterpret_cast<std::byte*>(&cfg)), hooks_(std::move(hooks)) {
    // Every 16-bit setting lies at an even offset; an odd record address would misalign them all.
    if (reinterpret_cast<uintptr_t>(base_) % alignof(uint16_t) != 0) std::abort();
    // Filled before any row is bound, because bind takes the option count of the list for
    // item.extra.
    for (size_t c = 0; c < kChoiceCount; ++c) choices_[c].options = choiceOptions(static_cast<ChoiceId>(c));
    for (const MenuRows& row : settingsMenus()) {
        Menu& menu = menus_[static_cast<size_t>(row.id)];
        menu = newMenu(" " + row.title + " ");
        // A refused item only clears complete_; the rows after it are still tried.
        for (size_t i = 0; i < row.items.size(); ++i)
            if (addItem(menu, bind(row, i)) != 0) complete_ = false;
    }
}

MenuItem SettingsTree::bind(const MenuRows& menu, size_t index) {
    const ItemRow& row = menu.items[index];
    MenuItem item = itemOfRow(row, shownLabel(menu, index));
    if (item.displayOnly()) return item;
    // Rows that bindPlainValue accepts are finished here; the switch sees only those it declines.
    if (bindPlainValue(item, row, base_)) return item;
    switch (row.kind) {
        case ItemType::choice: {
            ChoiceList& list = choices_[static_cast<size_t>(row.choice)];
            list.stored = fieldAt<uint8_t>(base_, row.offset);  // the low byte
            item.value = &list;
            item.extra = static_cast<unsigned>(list.options.size());
            break;
        }
        case ItemType::board: {
            uint16_t* board = fieldAt<uint16_t>(base_, row.offset);
            BoardRole role = row.boardRole;
            int aka = row.index;
            // With an empty editBoard hook the call reports no change instead of throwing
            // std::bad_function_call.
            item.value =
                Descriptor{[board] { return boardText(*board); },
                           [this, role, aka, board] { return hooks_.editBoard && hooks_.editBoard(role, aka, *board); },
                           {}};
            break;
        }
        case ItemType::subMenu: item.value = &menus_[static_cast<size_t>(row.subMenu)]; break;
        case ItemType::action: {
            ActionId action = row.action;
            std::string label = row.label;
            item.value =
                std::function<bool()>([this, action, label] { return hooks_.action && hooks_.action(action, label); });
            break;
        }
        default: break;
    }
    return item;
}
