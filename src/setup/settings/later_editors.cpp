/*
 * Shows a message box and returns false, whatever feature is named.
 */
#include "setup/settings/later_editors.h"

#include <string>

#include "setup/ui/dialogs.h"

bool notAvailable(UiContext& ui, std::string_view what) {
    messageBox(ui, std::string(what) + " is not available in this version");
    return false;
}
