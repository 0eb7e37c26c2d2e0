/*
 * Shows the lines of a BrowseList in a window and moves a selection through them until a line is
 * picked or the list is left. The draw step keeps the selection in range and scrolls, so the key
 * handling and the caller's callbacks only need to change list.current or the lines. The selection
 * stays in list.current after the return, even on Esc, and a second call starts there.
 */
#include "setup/ui/list_browser.h"

#include <algorithm>

#include "setup/screen/key_codes.h"
#include "setup/ui/key_loop.h"

std::optional<size_t> browseList(UiContext& ui, BrowseList& list) {
    const CellRect& w = list.window;
    if (!ui.windows.openWindow(list.title, w.x1, w.y1, w.x2, w.y2)) return std::nullopt;
    // The frame takes two rows, and at least one row is assumed so that the scrolling below has a
    // page to work with.
    const size_t rows = static_cast<size_t>(std::max(w.height() - 2, 1));
    const int width = std::max(w.width() - 2, 1);
    size_t top = 0;
    std::optional<size_t> chosen;
    auto draw = [&] {
        size_t count = list.lines.size();
        // The caller's callbacks may have changed the lines since the last draw, so the index is
        // brought back into range first.
        if (count > 0) list.current = std::min(list.current, count - 1);
        if (list.current < top) top = list.current;
        if (list.current >= top + rows) top = list.current - rows + 1;
        for (size_t r = 0; r < rows; ++r) {
            size_t i = top + r;
            int y = w.y1 + 1 + static_cast<int>(r);
            Paint paint = i == list.current && count > 0
                              ? ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112)
                              : ui.paint(ColourEntry::highlight, ColourEntry::windowBackground, 7);
            std::string_view text = i < count ? std::string_view(list.lines[i]) : std::string_view();
            if (count == 0 && r == rows / 2) text = list.emptyText;
            ui.screen.putTextFill(text, ' ', width, w.x1 + 1, y, paint);
        }
    };
    runKeyLoop(ui.screen, draw, [&](uint16_t code) {
        size_t count = list.lines.size();
        if (code == key::esc) return KeyAction::leave;
        // Asked before the empty-list test and before the keys below, so the caller can act on an
        // empty list or take over a key such as Enter; Esc does not get here.
        if (list.otherKey && list.otherKey(code)) {
            if (count > 0) chosen = list.current;
            return KeyAction::leave;
        }
        if (count == 0) return KeyAction::stay;
        if (code == key::enter) {
            chosen = list.current;
            return KeyAction::leave;
        }
        switch (code) {
            case key::up:
                if (list.current > 0) --list.current;
                break;
            case key::down:
                if (list.current + 1 < count) ++list.current;
                break;
            case key::pageUp: list.current = list.current > rows ? list.current - rows : 0; break;
            case key::pageDown: list.current = std::min(list.current + rows, count - 1); break;
            case key::home:
            case key::ctrlPageUp: list.current = 0; break;
            case key::end:
            case key::ctrlPageDown: list.current = count - 1; break;
            case key::left:
            case key::right:
                if (list.switchOrder) list.current = list.switchOrder(list.lines, list.current);
                break;
            default: break;
        }
        return KeyAction::stay;
    });
    ui.windows.closeWindow();
    return chosen;
}
