#pragma once
// "Import fidoconfig" and "Import crashmail prefs" of " Import config ": the addresses go into the configuration in
// memory (saved with it), the links and areas into tolvo.nod and tolvo.ar at once.
#include <optional>
#include <string_view>

#include "setup/imports/import_menu.h"

// None when the label is not one of these items; else whether the configuration in memory changed.
[[nodiscard]] std::optional<bool> runMigrationItem(UiContext& ui, ImportMenuContext& context, std::string_view label);
