/*
 * Turns keys into manager commands and paints the parts of the screen that managers share. Several
 * keys map to one command, so a manager can switch on the command instead of the key. The drawing
 * functions keep no state and paint what they are passed, while KeptManagerRows holds the cells
 * under the position and key lines for as long as it lives.
 */
#include "setup/ui/manager_keys.h"

#include <string>

#include "common/text/string_printf.h"
#include "setup/screen/key_codes.h"

ManagerCommand managerCommand(uint16_t code) {
    switch (code) {
        case key::esc: return ManagerCommand::leave;
        case key::f7:
        case key::f10: return ManagerCommand::leaveAndSave;
        case key::left: return ManagerCommand::previous;
        case key::right: return ManagerCommand::next;
        case key::home:
        case key::ctrlPageUp: return ManagerCommand::first;
        case key::end:
        case key::ctrlPageDown: return ManagerCommand::last;
        case key::enter:
        case key::f1: return ManagerCommand::edit;
        case key::f2: return ManagerCommand::search;
        case key::f3: return ManagerCommand::global;
        case key::f4: return ManagerCommand::groups;
        case key::f5:
        case key::f9:
        case key::ctrlF:
        case key::altF: return ManagerCommand::browse;
        case key::f6: return ManagerCommand::copy;
        case key::f8: return ManagerCommand::areas;
        case key::ins: return ManagerCommand::insert;
        case key::del: return ManagerCommand::remove;
        default: return ManagerCommand::none;
    }
}

void drawManagerKeyLine(UiContext& ui, std::span<const ManagerKey> keys) {
    // The whole row is blanked first, since the keys and words below paint only their own cells.
    ui.screen.putTextFill("", ' ', kScreenWidth, 0, kHelpRow, Paint{7, 0, 7});
    for (const ManagerKey& k : keys) {
        ui.screen.putText(k.key, k.x, kHelpRow, k.available ? Paint{14, 0, 15} : Paint{6, 0, 7});
        // The word starts one blank after the key: "F10" at column 20 puts it at column 24.
        ui.screen.putText(k.word, k.x + static_cast<int>(k.key.size()) + 1, kHelpRow,
                          k.available ? Paint{13, 0, 7} : Paint{5, 0, 7});
    }
}

void drawManagerPosition(UiContext& ui, int y, size_t current, size_t count) {
    // current counts from 0 and is padded to the digits of count, so the text keeps its length
    // while moving: current 4 of 120 gives "   5/120 ".
    const std::string total = std::to_string(count);
    const std::string position =
        stringPrintf(" %*zu/%zu ", static_cast<int>(total.size()), count == 0 ? size_t{0} : current + 1, count);
    ui.screen.putText(position, kScreenWidth - 2 - static_cast<int>(position.size()), y,
                      ui.paint(ColourEntry::label, ColourEntry::windowBackground, 7));
}

// On true the window is left open, and closing it is up to the caller.
bool openEmptyListWindow(UiContext& ui, std::string_view title) {
    if (!ui.windows.openWindow(title, 20, 9, 59, 13)) return false;
    ui.screen.putText("**** Empty ****", 32, 11, ui.paint(ColourEntry::label, ColourEntry::windowBackground, 7));
    return true;
}

// cells_ is read through rect_, so rect_ has to stay declared before it in the class.
KeptManagerRows::KeptManagerRows(UiContext& ui, int firstRow)
    : ui_(ui), rect_{0, firstRow, kScreenWidth - 1, kHelpRow}, cells_(ui.screen.readCells(rect_)) {}

// ui_ is a reference, so the UiContext must outlive this object.
KeptManagerRows::~KeptManagerRows() { ui_.screen.writeCells(rect_, cells_); }
