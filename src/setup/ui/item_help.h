#pragma once
// F1 on a menu item: a window with its help line, what it accepts and the keys of the menus.
#include <string>
#include <vector>

#include "setup/ui/menu.h"
#include "setup/ui/ui_context.h"

// The window's lines, each at most kItemHelpWidth characters: the help line, what the item takes
// (from described, the text form's lines of its field, where there are any) and the keys.
inline constexpr size_t kItemHelpWidth = 66;
std::vector<std::string> itemHelpLines(const MenuItem& item, const std::vector<std::string>& described);

// Shows them until a key is pressed.
void showItemHelp(UiContext& ui, const MenuItem& item);
