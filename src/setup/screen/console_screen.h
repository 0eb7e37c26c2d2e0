#pragma once
// The setup program's screen: an 80 x 25 grid of code page 437 cells shown through curses,
// keyboard input as 16-bit key codes, and the clock in the top line.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "setup/screen/attribute_style.h"
#include "setup/screen/cell_buffer.h"
#include "setup/screen/colour_table.h"
#include "setup/screen/key_decoder.h"
#include "setup/screen/key_source.h"

enum class ColourMode { keep = 0, monochrome = 1, colour = 2 };

// The colours of one drawing call: used in colour mode as background x 16 + foreground,
// else the monochrome attribute.
struct Paint {
    uint8_t foreground = 7;
    uint8_t background = 0;
    uint8_t mono = 7;
};

inline constexpr char kTooSmallText[] =
    "\nYour console window isn't big enough!\nIt should be at least 80x25.\nPlease fix that before starting Tolconf "
    "again...\n";

// Cursor sizes: 0 hidden, small in overwrite mode, large in insert mode.
inline constexpr int kCursorHidden = 0;
inline constexpr int kCursorSmall = 20;
inline constexpr int kCursorLarge = 100;

class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Ends the program with exit code 1 when the terminal is smaller than 80 x 25.
    void screenInit(ColourMode mode);
    void screenExit();
    [[nodiscard]] bool initialised() const { return initialised_; }

    ColourTable& colours() { return colours_; }
    const ColourTable& colours() const { return colours_; }
    [[nodiscard]] bool colourMode() const { return colourMode_; }
    uint8_t attributeOf(const Paint& paint) const;
    // Foreground and background from the colour table, with a monochrome attribute.
    Paint paint(ColourEntry foreground, ColourEntry background, uint8_t mono) const;

    std::vector<Cell> readCells(const CellRect& rect);
    void writeCells(const CellRect& rect, std::span<const Cell> cells);
    void putText(std::string_view text, int x, int y, const Paint& paint);
    // The text cut to width, then the fill character up to width cells.
    void putTextFill(std::optional<std::string_view> text, char fill, int width, int x, int y, const Paint& paint);
    void fillRect(uint8_t character, const CellRect& rect, const Paint& paint);
    void setCellAttr(int x, int y, uint8_t colourAttr, uint8_t monoAttr);
    const CellBuffer& cells() const { return cells_; }

    void moveCursor(int x, int y);
    int cursorSize() const { return cursorSize_; }
    void setCursorSize(int size);

    // Waits for a key (the clock kept current meanwhile) and returns its code, never 0.
    uint16_t getKey();
    // One short wait for a key (the clock kept current); none when no key came.
    [[nodiscard]] std::optional<uint16_t> pollKey();
    // Shows the changed cells.
    void refresh();
    // Keys from source instead of the terminal, which is then never opened: the cells are kept
    // but not shown. nullptr goes back to the terminal. The source must outlive its use.
    void useKeySource(KeySource* source) { keySource_ = source; }

private:
    void ensureInit() {
        if (!initialised_ && keySource_ == nullptr) screenInit(ColourMode::keep);
    }
    void setUpColours();
    void drawMargins();
    void redrawAll();
    void drawClock();
    [[nodiscard]] std::optional<uint16_t> readKey();
    [[nodiscard]] std::optional<uint16_t> readAfterEscape();
    void sizeChanged();
    void setCursesCursor(int state);

    CellBuffer cells_;
    ColourTable colours_ = ColourTable::opening();
    bool colourMode_ = true;
    bool initialised_ = false;
    ColourDepth depth_ = ColourDepth::none;
    ModifiedKeyCodes modifiedKeys_;
    int cursorX_ = 0;
    int cursorY_ = 0;
    int cursorSize_ = kCursorHidden;
    int startCursorSize_ = -1;
    int lastClockMinute_ = -1;
    int cursesCursorState_ = -1;  // what curs_set was last told (-1 not yet)
    bool tooSmall_ = false;       // the terminal shrank below 80 x 25: only the size message shows
    KeySource* keySource_ = nullptr;
};
