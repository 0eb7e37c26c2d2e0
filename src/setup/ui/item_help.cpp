/*
 * Builds the help text of one menu item and shows it until a key is pressed. The lines are the
 * item's help or label, what the item accepts, and the key legend, with blank lines between them.
 * What it accepts comes from the given description lines or, without any, is worked out from the
 * kind and limits the item itself carries. Building the lines is kept apart from the window, so it
 * needs no screen.
 */
#include "setup/ui/item_help.h"

#include <algorithm>

#include "setup/screen/console_screen.h"
#include "setup/ui/key_loop.h"

namespace {

constexpr char kKeyLegend[] = "Enter edit  Esc back  Arrows move  Letter jumps  F10 leave";

// Words wrapped to the window; a word longer than a line is cut.
void wrapInto(std::vector<std::string>& lines, std::string_view text) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        // The tail of an overlong word is lost, not carried over: of 70 characters the first 66
        // stay, because at then moves past the whole word. Two blanks in a row give an empty word,
        // which is skipped below.
        std::string_view word = text.substr(at, std::min(end - at, kItemHelpWidth));
        // The 1 is the blank between words: a line of 60 still takes a word of 5 (60 + 1 + 5 =
        // 66), but a word of 6 starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > kItemHelpWidth) {
            lines.push_back(line);
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + std::string(word);
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
}

unsigned long typeMaximum(ItemType kind) { return kind == ItemType::number32 ? 0xFFFFFFFFul : 0xFFFFul; }

// What the item takes, from the same row the menu edits it by.
std::string accepted(const MenuItem& item) {
    switch (item.kind()) {
        case ItemType::number16:
        case ItemType::number16Min1:
        case ItemType::number32: {
            unsigned long top = typeMaximum(item.kind());
            // An extra of 0 means the item sets no limit of its own. Otherwise the smaller limit
            // counts, so 70000 on a 16-bit item is shown as 65535.
            if (item.extra != 0) top = std::min<unsigned long>(item.extra, top);
            // This kind starts at 1 even if the row's minimum is 0, in line with itemValueText,
            // which shows a stored 0 as 1.
            unsigned long bottom = item.kind() == ItemType::number16Min1 ? std::max(item.minimum, 1u) : item.minimum;
            return "Range: " + std::to_string(bottom) + " to " + std::to_string(top);
        }
        case ItemType::yesNo:
        case ItemType::yesNoInverted: return "Choices: Yes, No";
        case ItemType::choice: {
            const auto* list = std::get_if<ChoiceList*>(&item.value);
            // An empty answer makes itemHelpLines leave this part out.
            if (list == nullptr || *list == nullptr) return {};
            std::string text = "Choices:";
            for (size_t i = 0; i < (*list)->options.size(); ++i)
                text += (i == 0 ? " " : ", ") + (*list)->options[i].text;
            return text;
        }
        case ItemType::nodeNumber: return "An address: zone:net/node[.point]";
        case ItemType::directory: return "A directory that exists";
        default:
            // Covers the text kinds; items bound to something else, or without a width, give no
            // line.
            if (const auto* field = std::get_if<std::span<char>>(&item.value); field && item.width > 0)
                return "Up to " + std::to_string(item.width) + " characters";
            return {};
    }
}

}  // namespace

std::vector<std::string> itemHelpLines(const MenuItem& item, const std::vector<std::string>& described) {
    std::vector<std::string> lines;
    wrapInto(lines, item.help.empty() ? item.label : item.help);
    // Added before it is known whether a middle part follows. If none does, it is taken off again
    // below, or two blank lines would stand before the legend.
    lines.emplace_back();
    if (!described.empty()) {
        for (const std::string& line : described) wrapInto(lines, line);
    } else if (std::string what = accepted(item); !what.empty()) {
        wrapInto(lines, what);
    } else {
        lines.pop_back();
    }
    lines.emplace_back();
    lines.emplace_back(kKeyLegend);
    return lines;
}

void showItemHelp(UiContext& ui, const MenuItem& item) {
    std::vector<std::string> lines = itemHelpLines(item, item.textForm);
    // Rows 2-22 at the most, so the window and its shadow stay above the help line.
    const size_t shown = std::min<size_t>(lines.size(), 18);
    const int x1 = (kScreenWidth - static_cast<int>(kItemHelpWidth) - 4) / 2;
    const int y1 = 3;
    // The two frame rows enclose the text: 18 lines fill rows 4 to 21 and put the bottom frame on
    // row 22.
    const int y2 = y1 + static_cast<int>(shown) + 1;
    if (!ui.windows.openWindow(" Help ", x1, y1, x1 + static_cast<int>(kItemHelpWidth) + 3, y2)) return;
    const Paint text = ui.paint(ColourEntry::label, ColourEntry::windowBackground, 15);
    for (size_t i = 0; i < shown; ++i) ui.screen.putText(lines[i], x1 + 2, y1 + 1 + static_cast<int>(i), text);
    waitAnyKey(ui.screen);
    ui.windows.closeWindow();
}
