#pragma once
// What the Area Manager and the Node Manager share on their screen: the keys they take and what
// each means, the key line of row 24, the position line and the window of an empty list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "setup/ui/ui_context.h"

enum class ManagerCommand {
    none,
    leave,         // Esc
    leaveAndSave,  // F7, F10
    previous,
    next,
    first,
    last,
    edit,
    search,  // F2
    global,  // F3
    groups,  // F4
    browse,  // F5, F9, Ctrl+F, Alt+F
    copy,    // F6
    areas,   // F8
    insert,
    remove,
};

ManagerCommand managerCommand(uint16_t code);

struct ManagerKey {
    std::string_view key;
    std::string_view word;
    int x;
    bool available;  // dimmed when not
};
// The key names in yellow, their words after them.
void drawManagerKeyLine(UiContext& ui, std::span<const ManagerKey> keys);
// " %*u/%u " at the right of row y (0 of 0 for an empty list).
void drawManagerPosition(UiContext& ui, int y, size_t current, size_t count);
// The window that says "**** Empty ****"; false when it does not open.
[[nodiscard]] bool openEmptyListWindow(UiContext& ui, std::string_view title);

// The rows a manager writes outside its windows (its position line and the key line), as they were
// before it started, put back when it ends.
class KeptManagerRows {
public:
    KeptManagerRows(UiContext& ui, int firstRow);
    ~KeptManagerRows();
    KeptManagerRows(const KeptManagerRows&) = delete;
    KeptManagerRows& operator=(const KeptManagerRows&) = delete;

private:
    UiContext& ui_;
    CellRect rect_;
    std::vector<Cell> cells_;
};
