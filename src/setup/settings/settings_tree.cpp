#include "setup/settings/settings_tree.h"

#include <cstdlib>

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
    for (size_t c = 0; c < kChoiceCount; ++c) choices_[c].options = choiceOptions(static_cast<ChoiceId>(c));
    for (const MenuSpec& spec : settingsMenus()) {
        Menu& menu = menus_[static_cast<size_t>(spec.id)];
        menu = newMenu(" " + spec.title + " ");
        for (size_t i = 0; i < spec.items.size(); ++i)
            if (addItem(menu, bind(spec, i)) != 0) complete_ = false;
    }
}

MenuItem SettingsTree::bind(const MenuSpec& menu, size_t index) {
    const ItemSpec& spec = menu.items[index];
    MenuItem item;
    item.type = static_cast<uint16_t>(static_cast<uint16_t>(spec.kind) | spec.flags);
    item.label = shownLabel(menu, index);
    item.column = spec.column;
    item.width = spec.width;
    item.extra = spec.maximum;
    item.minimum = spec.minimum;
    item.help = spec.help;
    if (item.displayOnly()) return item;
    if (isTextItem(spec.kind)) {
        item.value = std::span<char>(fieldAt<char>(base_, spec.offset), spec.size);
        return item;
    }
    switch (spec.kind) {
        case ItemType::yesNo:
        case ItemType::yesNoInverted:
        case ItemType::number16: item.value = fieldAt<uint16_t>(base_, spec.offset); break;
        case ItemType::choice: {
            ChoiceList& list = choices_[static_cast<size_t>(spec.choice)];
            list.stored = fieldAt<uint8_t>(base_, spec.offset);  // the low byte
            item.value = &list;
            item.extra = static_cast<unsigned>(list.options.size());
            break;
        }
        case ItemType::board: {
            uint16_t* board = fieldAt<uint16_t>(base_, spec.offset);
            BoardRole role = spec.boardRole;
            int aka = spec.index;
            item.value =
                Descriptor{[board] { return boardText(*board); },
                           [this, role, aka, board] { return hooks_.editBoard && hooks_.editBoard(role, aka, *board); },
                           {}};
            break;
        }
        case ItemType::nodeNumber:
            item.value = AddressField{fieldAt<FtnAddress>(base_, spec.offset),
                                      fieldAt<uint16_t>(base_, spec.offset + offsetof(AkaEntry, fakenet))};
            break;
        case ItemType::subMenu: item.value = &menus_[static_cast<size_t>(spec.subMenu)]; break;
        case ItemType::action: {
            ActionId action = spec.action;
            std::string label = spec.label;
            item.value =
                std::function<bool()>([this, action, label] { return hooks_.action && hooks_.action(action, label); });
            break;
        }
        default: break;
    }
    return item;
}
