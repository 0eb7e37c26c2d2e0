#pragma once
// The editors and runs of the setup program that this version does not have yet.
#include <string_view>

#include "config/config_record.h"
#include "setup/settings/setting_rows.h"
#include "setup/ui/ui_context.h"

// Says so in a message box; nothing changes.
bool notAvailable(UiContext& ui, std::string_view what);
// The end-of-run AutoExport: tells the sysop that the area files set up in "AutoExport" were not written.
void autoExportAtEnd(UiContext& ui, const ConfigRecord& cfg);
