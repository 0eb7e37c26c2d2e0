#pragma once
// What the dialogs and menus of one setup run share: the screen, the window stack and the
// few settings that change how fields are edited (handed in, so this layer reads no files).
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"
#include "setup/screen/console_screen.h"
#include "setup/ui/window_stack.h"

struct MenuItem;

struct UiSettings {
    std::span<const AkaEntry> akas;  // entry 0 is the main address
    bool controlCodes = false;       // "Control codes": Ctrl+A..Z may be typed where an item allows it
    bool quickBbsFlags = false;      // "BBS program" is QuickBBS: flag keys toggle
    std::string systemDirectory;     // for bare file names and relative directories
    // The question for a bad pack string, none when it is good.
    std::function<std::optional<std::string>(std::string_view)> packStringProblem;
};

struct UiContext {
    Screen& screen;
    WindowStack windows;
    UiSettings settings;

    explicit UiContext(Screen& s, UiSettings values = {}) : screen(s), windows(s), settings(std::move(values)) {}
    Paint paint(ColourEntry fg, ColourEntry bg, uint8_t mono) const { return screen.paint(fg, bg, mono); }
};

inline constexpr int kHelpRow = 24;
