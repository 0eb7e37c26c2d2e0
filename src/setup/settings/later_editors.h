#pragma once
// The editors and runs of the setup program that this version does not have yet.
#include <string_view>

#include "config/config_record.h"
#include "setup/settings/setting_rows.h"
#include "setup/ui/ui_context.h"

// Says so in a message box; nothing changes.
bool notAvailable(UiContext& ui, std::string_view what);
