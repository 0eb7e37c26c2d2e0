#pragma once
// A scrolling list of lines in a window (the managers' browse windows): Enter picks a line.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/ui/ui_context.h"

struct BrowseList {
    std::string title;
    CellRect window;                 // frame included
    std::vector<std::string> lines;  // shown cut to the window
    size_t current = 0;
    std::string emptyText = "Empty";
    // Left or Right: the caller may re-sort the lines; it returns the new index of the current line.
    std::function<size_t(std::vector<std::string>& lines, size_t current)> switchOrder;
    // Another key the caller acts on: true leaves the list (with the current line, when there is one).
    std::function<bool(uint16_t code)> otherKey;
};

// The index of the chosen line, none on Esc or when the list is empty.
[[nodiscard]] std::optional<size_t> browseList(UiContext& ui, BrowseList& list);
