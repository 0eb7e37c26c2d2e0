#pragma once
// The screen the setup program starts with: the title window, the blue desk and the help line.
#include "setup/ui/ui_context.h"

// The maker's line below the title; --version prints it too.
inline constexpr char kSetupCopyright[] = "Copyright (c) the Tolvo developers. All rights reserved.";

void drawOpeningScreen(UiContext& ui);
// The desk below the title blanked, as after a refusal at start.
void blankDesk(UiContext& ui);
