#pragma once
// The 80 x 25 grid of cells that is the authoritative screen: the terminal only shows it, and
// save-under reads it back from here (curses cannot return the code page 437 bytes).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 7;
    bool operator==(const Cell&) const = default;
};

// 0-based, both corners included.
struct CellRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};

class CellBuffer {
public:
    CellBuffer();

    const Cell& at(int x, int y) const { return cells_[index(x, y)]; }
    [[nodiscard]] static bool contains(int x, int y) {
        return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
    }

    // Each drawing call clips to the grid; what falls outside is dropped.
    void put(int x, int y, Cell cell);
    void putAttribute(int x, int y, uint8_t attribute);
    // Writes the text from (x, y) on one row; returns the column after it.
    int putText(int x, int y, std::string_view text, uint8_t attribute);
    void fill(const CellRect& rect, Cell cell);
    void clear(Cell cell);

    // Row by row; cells of the rectangle outside the grid read as blanks and are not written.
    std::vector<Cell> read(const CellRect& rect) const;
    void write(const CellRect& rect, std::span<const Cell> cells);

    // Cells changed since the last takeDirty, for the renderer.
    [[nodiscard]] bool dirty(int x, int y) const { return dirty_[index(x, y)]; }
    void markAllDirty();
    void clearDirty();
    [[nodiscard]] bool anyDirty() const { return anyDirty_; }

private:
    static size_t index(int x, int y) { return static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x); }

    std::array<Cell, kScreenWidth * kScreenHeight> cells_{};
    std::array<bool, kScreenWidth * kScreenHeight> dirty_{};
    bool anyDirty_ = true;
};
