#pragma once
// The screen the setup program starts with: the title window, the blue desk and the help line.
#include "setup/ui/ui_context.h"

void drawOpeningScreen(UiContext& ui);
// The desk below the title blanked, as after a refusal at start.
void blankDesk(UiContext& ui);
