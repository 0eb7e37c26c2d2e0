/*
 * Shows a notice for a feature that cannot run, and at the end of a run does so if one of four
 * export paths is set.
 */
#include "setup/settings/later_editors.h"

#include <string>

#include "setup/ui/dialogs.h"

bool notAvailable(UiContext& ui, std::string_view what) {
    messageBox(ui, std::string(what) + " is not available in this version");
    // Lets a caller return this call as its own failure.
    return false;
}

void autoExportAtEnd(UiContext& ui, const ConfigRecord& cfg) {
    const bool anyOutput = cfg.aeAreasBbsPath[0] != '\0' || cfg.aeAreasGldPath[0] != '\0' ||
                           cfg.aeFolderPath[0] != '\0' || cfg.aeBbsAreaPath[0] != '\0';
    if (anyOutput) notAvailable(ui, "AutoExport");
}
