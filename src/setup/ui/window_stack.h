#pragma once
// The stack of framed windows; each keeps the cells it covers so closing it restores them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/screen/console_screen.h"

inline constexpr size_t kMaxWindows = 100;

class WindowStack {
public:
    explicit WindowStack(Screen& screen) : screen_(screen) {}

    // 0-based corners, the frame included. False when 100 windows are open.
    [[nodiscard]] bool openWindow(std::optional<std::string_view> title, int x1, int y1, int x2, int y2);
    void closeWindow();
    size_t depth() const { return windows_.size(); }
    Screen& screen() { return screen_; }

private:
    struct Window {
        CellRect rect;
        std::optional<std::string> title;
        CellRect savedRect;
        std::vector<Cell> saved;
        bool hasSaved = false;
    };
    void drawFrame(const Window& window, bool active);

    Screen& screen_;
    std::vector<Window> windows_;
};

// The frame characters of a style (0-3): horizontal, vertical and the four corners.
struct FrameChars {
    uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
FrameChars frameChars(int style);
