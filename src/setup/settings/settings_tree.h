#pragma once
// The menus of the settings tree, built from the tables and bound to one ConfigRecord.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "config/config_record.h"
#include "setup/settings/setting_rows.h"
#include "setup/ui/menu.h"

struct TreeHooks {
    // An action item was chosen; returns whether something changed.
    std::function<bool(ActionId action, std::string_view label)> action;
    // Enter on a board item: edits the board number in place; returns whether it changed.
    std::function<bool(BoardRole role, int aka, uint16_t& board)> editBoard;
};

class SettingsTree {
public:
    // cfg must stay where it is while the tree lives; its 16-bit fields are edited in place,
    // so it must be aligned for them.
    SettingsTree(ConfigRecord& cfg, TreeHooks hooks);
    SettingsTree(const SettingsTree&) = delete;
    SettingsTree& operator=(const SettingsTree&) = delete;

    // False when a menu could not be made (more items than a menu holds).
    [[nodiscard]] bool complete() const { return complete_; }
    Menu& menu(MenuId id) { return menus_[static_cast<size_t>(id)]; }

private:
    MenuItem bind(const MenuRows& menu, size_t index);

    std::byte* base_;
    TreeHooks hooks_;
    std::array<Menu, kMenuCount> menus_;
    std::array<ChoiceList, kChoiceCount> choices_;
    bool complete_ = true;
};
