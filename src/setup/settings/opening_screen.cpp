#include "setup/settings/opening_screen.h"

#include "common/run/version_text.h"

void drawOpeningScreen(UiContext& ui) {
    Screen& screen = ui.screen;
    static_cast<void>(ui.windows.openWindow(std::nullopt, 0, 0, kScreenWidth - 1, 3));  // the first of the stack
    const Paint title{14, 4, 15};
    screen.fillRect(' ', CellRect{1, 1, kScreenWidth - 2, 2}, title);
    screen.putText(versionLong() + " - Configuration utility", 3, 1, title);
    screen.putText(kSetupCopyright, 3, 2, title);
    screen.fillRect(220, CellRect{0, 4, kScreenWidth - 1, 4}, Paint{1, 0, 7});  // ▄
    screen.fillRect(' ', CellRect{0, 5, kScreenWidth - 1, 22}, Paint{0, 1, 7});
    screen.fillRect(223, CellRect{0, 23, kScreenWidth - 1, 23}, Paint{1, 0, 7});  // ▀
    screen.fillRect(' ', CellRect{0, kHelpRow, kScreenWidth - 1, kHelpRow}, Paint{14, 0, 7});
    screen.refresh();
}

void blankDesk(UiContext& ui) {
    // Row 4 is the first below the title window, which covers rows 0 to 3, so the title stays
    // visible.
    ui.screen.fillRect(' ', CellRect{0, 4, kScreenWidth - 1, kHelpRow}, Paint{7, 0, 7});
    ui.screen.refresh();
}
