#pragma once
// The Uplink Manager: the 32 uplinks of the configuration in two columns, each edited in a menu made from the
// uplink rows of the text form (their labels and help lines). Its changes are saved with the configuration.
#include <string>

#include "config/config_record.h"
#include "setup/ui/ui_context.h"

// "%2u  %s" of the number (1-32) and the uplink's address (23 blanks when it has none), 27 characters.
std::string uplinkLabel(int index, const UplinkEntry& entry);

// The menu of uplink index (0-31); whether anything changed.
[[nodiscard]] bool uplinkEditor(UiContext& ui, ConfigRecord& cfg, int index);

// The Main menu's "Uplink manager"; whether anything changed.
[[nodiscard]] bool uplinkManager(UiContext& ui, ConfigRecord& cfg);
