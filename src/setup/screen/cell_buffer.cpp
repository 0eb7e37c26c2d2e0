/*
 * Keeps the grid of cells and records which of them changed since they were last shown. Every
 * change to a cell goes through put, which does the clipping and the dirty marking, so the text,
 * fill and write calls need no checks of their own. A renderer reads the flags and then calls
 * clearDirty.
 */
#include "setup/screen/cell_buffer.h"

#include <algorithm>

CellBuffer::CellBuffer() { markAllDirty(); }

void CellBuffer::put(int x, int y, Cell cell) {
    if (!contains(x, y)) return;
    size_t i = index(x, y);
    // Rewriting the same content leaves the cell's flag alone, so it causes no terminal output.
    if (cells_[i] == cell) return;
    cells_[i] = cell;
    dirty_[i] = true;
    anyDirty_ = true;
}

void CellBuffer::putAttribute(int x, int y, uint8_t attribute) {
    // at does no range check, so the position is tested before the old character is read.
    if (!contains(x, y)) return;
    put(x, y, Cell{at(x, y).character, attribute});
}

int CellBuffer::putText(int x, int y, std::string_view text, uint8_t attribute) {
    for (char c : text) put(x++, y, Cell{static_cast<uint8_t>(c), attribute});
    return x;
}

void CellBuffer::fill(const CellRect& rect, Cell cell) {
    for (int y = rect.y1; y <= rect.y2; ++y)
        for (int x = rect.x1; x <= rect.x2; ++x) put(x, y, cell);
}

void CellBuffer::clear(Cell cell) { fill(CellRect{0, 0, kScreenWidth - 1, kScreenHeight - 1}, cell); }

std::vector<Cell> CellBuffer::read(const CellRect& rect) const {
    std::vector<Cell> out;
    // A negative size cast to size_t would ask reserve for a huge block.
    if (rect.width() <= 0 || rect.height() <= 0) return out;
    out.reserve(static_cast<size_t>(rect.width()) * static_cast<size_t>(rect.height()));
    for (int y = rect.y1; y <= rect.y2; ++y)
        for (int x = rect.x1; x <= rect.x2; ++x) out.push_back(contains(x, y) ? at(x, y) : Cell{' ', 0});
    return out;
}

void CellBuffer::write(const CellRect& rect, std::span<const Cell> cells) {
    size_t i = 0;
    // i also advances for clipped cells, which keeps the data aligned with what read returns for
    // the same rectangle.
    for (int y = rect.y1; y <= rect.y2; ++y)
        for (int x = rect.x1; x <= rect.x2 && i < cells.size(); ++x) put(x, y, cells[i++]);
}

void CellBuffer::markAllDirty() {
    std::fill(dirty_.begin(), dirty_.end(), true);
    anyDirty_ = true;
}

void CellBuffer::clearDirty() {
    std::fill(dirty_.begin(), dirty_.end(), false);
    anyDirty_ = false;
}
