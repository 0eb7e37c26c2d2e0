#pragma once
// A row of a menu table bound to the record it describes: the parts every kind of record shares
// (label, help, limits, the value of a plain field). The settings tree and the area and node
// editors bind their rows with it; what only one of them has (boards, sub-menus, actions) they add.
#include <cstddef>
#include <string>

#include "setup/settings/setting_rows.h"
#include "setup/ui/menu.h"

// Type, label, column, width, limits, help lines; no value.
MenuItem itemOfRow(const ItemRow& row, std::string label);
// Binds the value of a text, number, yes/no, date or node number row to its field at base; false
// for the kinds the caller binds itself.
[[nodiscard]] bool bindPlainValue(MenuItem& item, const ItemRow& row, std::byte* base);
