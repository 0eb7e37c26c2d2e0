#pragma once
// The menu item "Say Hi to the author".
#include "config/config_record.h"
#include "setup/ui/ui_context.h"

// Asks for the message, shows the whole request and sends it only on "Y" to "Send ?".
void sayHiToAuthor(UiContext& ui, const ConfigRecord& config);
