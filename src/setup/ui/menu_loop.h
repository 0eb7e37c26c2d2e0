#pragma once
// Runs a menu in a window: draws its items, moves the bar, edits the current item's field.
#include <string_view>

#include "setup/ui/menu.h"
#include "setup/ui/ui_context.h"

enum class GlobalMode { off, on };

// Returns the changed flag. selection, when given, is the item to start at and receives the
// current item when the menu is left with F7 or F10. A menu that does not fit the screen is
// not shown (and nothing changed).
bool runMenu(UiContext& ui, Menu& menu, int x, int y, int* selection, GlobalMode global);

// Draws the menu in its window as runMenu does, without waiting for keys; the window stays open
// for the caller to close. False when it does not fit.
[[nodiscard]] bool showMenu(UiContext& ui, const Menu& menu, int x, int y);

// The option window of a choice item next to (x, y); true when a new value was stored.
bool runChoice(UiContext& ui, ChoiceList& list, int x, int y);

// The date the program was built, as the Alt+A B O U T keys show it.
std::string buildDateText();
