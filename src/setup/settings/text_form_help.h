#pragma once
// What the help window says of a tolvo.cfg setting in the text form: its table and key and what
// it takes, read from the row the menu item was made from.
#include <string>
#include <vector>

#include "setup/settings/setting_rows.h"

// Empty when the item was made from no row of the text form.
std::vector<std::string> textFormHelp(const ItemRow& row);
