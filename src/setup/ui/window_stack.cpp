/*
 * Draws framed windows on a shared screen and keeps them on a stack, with the newest on top and
 * active. Opening dims the frame below, saves the cells about to be covered and then paints;
 * closing puts those cells back and lights up the frame underneath. Because each window saves what
 * lay there when it opened, windows must be closed in reverse order.
 */
#include "setup/ui/window_stack.h"

#include <algorithm>

// Only the low two bits select a style, so any int stays inside the table.
FrameChars frameChars(int style) {
    static constexpr FrameChars kStyles[4] = {
        {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},  // ─ │ ┌ ┐ └ ┘
        {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},  // ═ │ ╒ ╕ ╘ ╛
        {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},  // ─ ║ ╓ ╖ ╙ ╜
        {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},  // ═ ║ ╔ ╗ ╚ ╝
    };
    return kStyles[style & 3];
}

void WindowStack::drawFrame(const Window& window, bool active) {
    const ColourTable& colours = screen_.colours();
    uint8_t style = colours[ColourEntry::windowStyle];
    FrameChars chars = frameChars(style & window_style::frameMask);
    Paint frame = screen_.paint(active ? ColourEntry::frame : ColourEntry::frameInactive, ColourEntry::windowBackground,
                                active ? 15 : 7);
    const CellRect& r = window.rect;
    auto put = [&](int x, int y, uint8_t c) {
        screen_.putText(std::string_view(reinterpret_cast<char*>(&c), 1), x, y, frame);
    };
    for (int x = r.x1 + 1; x < r.x2; ++x) {
        put(x, r.y1, chars.horizontal);
        put(x, r.y2, chars.horizontal);
    }
    for (int y = r.y1 + 1; y < r.y2; ++y) {
        put(r.x1, y, chars.vertical);
        put(r.x2, y, chars.vertical);
    }
    put(r.x1, r.y1, chars.topLeft);
    put(r.x2, r.y1, chars.topRight);
    put(r.x1, r.y2, chars.bottomLeft);
    put(r.x2, r.y2, chars.bottomRight);
    if (window.title && !window.title->empty()) {
        int inside = r.width() - 2;
        // The title is cut to fit between the corners. With 10 cells inside, a title of 4 starts 3
        // cells after the first; when both alignment bits are set, right wins.
        std::string_view title = std::string_view(*window.title).substr(0, static_cast<size_t>(std::max(inside, 0)));
        int length = static_cast<int>(title.size());
        int x = r.x1 + 1 + (inside - length) / 2;
        if (style & window_style::titleLeft) x = r.x1 + 1;
        if (style & window_style::titleRight) x = r.x2 - length;
        screen_.putText(title, x, r.y1, screen_.paint(ColourEntry::titleForeground, ColourEntry::titleBackground, 112));
    }
}

// On failure nothing is pushed, so the caller must not call closeWindow, which would close the
// window below instead.
bool WindowStack::openWindow(std::optional<std::string_view> title, int x1, int y1, int x2, int y2) {
    if (windows_.size() >= kMaxWindows) {
        screen_.putTextFill("Not enough memory available", ' ', kScreenWidth, 0, kScreenHeight - 1,
                            screen_.paint(ColourEntry::helpForeground, ColourEntry::helpBackground, 7));
        return false;
    }
    // Done before the cells are saved, so the saved copy holds the dimmed frame.
    if (!windows_.empty()) drawFrame(windows_.back(), false);
    Window window;
    window.rect = CellRect{x1, y1, x2, y2};
    if (title) window.title = std::string(*title);
    uint8_t style = screen_.colours()[ColourEntry::windowStyle];
    window.savedRect = CellRect{x1, y1, x2 + 2, y2 + 1};  // with the shadow's columns and row
    // Without a saved copy, closing the window leaves its picture on the screen.
    if (!(style & window_style::noSaveUnder)) {
        window.saved = screen_.readCells(window.savedRect);
        window.hasSaved = true;
    }
    screen_.fillRect(' ', CellRect{x1 + 1, y1 + 1, x2 - 1, y2 - 1},
                     screen_.paint(ColourEntry::inputForeground, ColourEntry::windowBackground,
                                   screen_.colours()[ColourEntry::monochromeInterior]));
    drawFrame(window, true);
    if ((style & window_style::shadow) && screen_.colourMode()) {
        // The shadow is offset by two columns and one row: a window from (10,5) to (20,10) darkens
        // columns 21 and 22 on rows 6 to 11, and row 11 from column 12.
        for (int y = y1 + 1; y <= y2 + 1; ++y)
            for (int x = x2 + 1; x <= x2 + 2; ++x) screen_.setCellAttr(x, y, 8, 8);
        for (int x = x1 + 2; x <= x2 + 2; ++x) screen_.setCellAttr(x, y2 + 1, 8, 8);
    }
    windows_.push_back(std::move(window));
    return true;
}

void WindowStack::closeWindow() {
    if (windows_.empty()) return;
    Window& top = windows_.back();
    if (top.hasSaved) screen_.writeCells(top.savedRect, top.saved);
    windows_.pop_back();
    // Has to follow the restore, which can bring back dimmed parts of this frame.
    if (!windows_.empty()) drawFrame(windows_.back(), true);
}
