/*
 * Runs menus on the screen: places the items, draws them, moves the selection and edits the fields
 * they are bound to. openMenuWindow turns a Menu into a Layout, runMenu draws from it and passes
 * keys on, and actOnItem picks the editor for an item's kind. Editors write straight into the
 * bound memory and report whether the value changed, and these reports add up to the result of
 * runMenu. Sub-menus run as nested calls of runMenu, so their changes reach the outer menu in the
 * same way.
 */
#include "setup/ui/menu_loop.h"

#include "common/run/version_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "common/text/ascii_case.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/item_help.h"
#include "setup/ui/item_text.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/line_editor.h"
#include "setup/ui/node_number.h"

namespace {

// row counts from 0 within the menu and serves the up and down moves; the other members are screen
// positions.
struct Placed {
    int row = 0;
    int labelX = 0;
    int valueX = 0;
    int y = 0;
};

// items[i] belongs to menu.items[i]. The layout is made once when the menu opens, so items must
// not be added, removed or reordered while it runs.
struct Layout {
    CellRect window;
    std::vector<Placed> items;
};

bool selectable(const MenuItem& item) { return !item.displayOnly(); }

Layout layoutMenu(const Menu& menu, int x, int y) {
    Layout layout;
    int width = menu.width;
    if (menu.title) width = std::max(width, static_cast<int>(menu.title->size()) + 2);
    // With labelWidth 14 and valueWidth 3 the width is 17: values fill x + 14 to x + 16 and the
    // right frame stands at x + 19.
    layout.window = CellRect{x, y, x + width + 2, y + menu.rows + 1};
    int row = -1;
    for (const auto& item : menu.items) {
        // An item of a later column stays on the row of the item before it.
        if (item.column == 0 || row < 0) ++row;
        Placed placed;
        placed.row = row;
        placed.y = y + 1 + row;
        placed.labelX = x + 2 + item.column;
        placed.valueX = item.column == 0 ? x + menu.labelWidth : placed.labelX + menu.valueOffset(item.column);
        layout.items.push_back(placed);
    }
    return layout;
}

void drawItem(UiContext& ui, const MenuItem& item, const Placed& at, bool current, GlobalMode global) {
    Paint label = item.displayOnly() ? ui.paint(ColourEntry::frameInactive, ColourEntry::windowBackground, 7)
                                     : ui.paint(ColourEntry::label, ColourEntry::windowBackground, 7);
    if (current) label = ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112);
    // The mark sits in the cell left of the label, and a blank is written when there is none so
    // that a removed mark disappears.
    if (global == GlobalMode::on)
        ui.screen.putText(item.globalMark ? "*" : " ", at.labelX - 1, at.y,
                          ui.paint(ColourEntry::highlight, ColourEntry::windowBackground, 15));
    ui.screen.putText(item.label, at.labelX, at.y, label);
    if (char hot = item.hotKey(); hot != 0 && !item.displayOnly()) {
        size_t offset = item.label.find(hot);
        Paint hotPaint = label;
        // Only the foreground changes, so the hot letter keeps the selection's background when its
        // item is the current one.
        hotPaint.foreground = ui.screen.colours()[ColourEntry::value];
        if (!current) hotPaint.mono = 15;
        ui.screen.putText(std::string_view(&item.label[offset], 1), at.labelX + static_cast<int>(offset), at.y,
                          hotPaint);
    }
    int width = valueWidthOf(item);
    // Actions and sub-menus have width 0 and show no value. For the others the blank fill wipes
    // what a longer old value left behind.
    if (width > 0)
        ui.screen.putTextFill(itemValueText(item), ' ', width, at.valueX, at.y,
                              ui.paint(ColourEntry::value, ColourEntry::windowBackground, 15));
}

void drawMenu(UiContext& ui, const Menu& menu, const Layout& layout, size_t current, GlobalMode global) {
    // Every item is painted again before each key, so a change made by an editor or an action
    // shows up without being tracked. An index past the last item highlights nothing and clears
    // the help line.
    for (size_t i = 0; i < menu.items.size(); ++i) drawItem(ui, menu.items[i], layout.items[i], i == current, global);
    showHelpLine(ui, current < menu.items.size() ? std::string_view(menu.items[current].help) : std::string_view());
}

size_t stepItem(const Menu& menu, size_t from, int direction) {
    size_t n = menu.items.size();
    for (size_t step = 1; step <= n; ++step) {
        // Adding n before subtracting keeps the unsigned index from wrapping: of 5 items, one step
        // back from 0 gives (0 + 5 - 1) % 5 = 4. The last step is from itself.
        size_t i = direction > 0 ? (from + step) % n : (from + n - step % n) % n;
        if (selectable(menu.items[i])) return i;
    }
    return from;
}

size_t verticalStep(const Menu& menu, const Layout& layout, size_t from, int direction) {
    int rows = menu.rows;
    if (rows <= 0) return from;
    int row = layout.items[from].row;
    int column = layout.items[from].labelX;
    for (int step = 1; step <= rows; ++step) {
        // The second % makes a negative row positive: up from row 0 of 5 gives -1, then 4. Rows
        // without a selectable item are passed over by the next step.
        int target = ((row + direction * step) % rows + rows) % rows;
        size_t best = menu.items.size();
        for (size_t i = 0; i < menu.items.size(); ++i) {
            if (layout.items[i].row != target || !selectable(menu.items[i])) continue;
            // Takes the item whose label starts nearest to the current one's column; on equal
            // distance the earlier item stays.
            if (best == menu.items.size() ||
                std::abs(layout.items[i].labelX - column) < std::abs(layout.items[best].labelX - column))
                best = i;
        }
        if (best != menu.items.size()) return best;
    }
    return from;
}

size_t firstSelectable(const Menu& menu) {
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (selectable(menu.items[i])) return i;
    // With nothing selectable the result is a display-only item, which is why Enter and actOnItem
    // test displayOnly again.
    return 0;
}

size_t lastSelectable(const Menu& menu) {
    for (size_t i = menu.items.size(); i > 0; --i)
        if (selectable(menu.items[i - 1])) return i - 1;
    return 0;
}

void storeText(std::span<char> field, const std::string& text) {
    // The whole field is zeroed first, so no rest of a longer old text stays in the record and the
    // last byte remains a zero: a field of 9 takes 8 characters.
    std::fill(field.begin(), field.end(), '\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() > 0 ? field.size() - 1 : 0));
}

// Reads the leading digits and stops at the first other character: "12a" gives 12, and an empty
// text gives 0.
unsigned long readNumber(const std::string& text) {
    unsigned long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Numbers are raised to their minimum and held at their maximum (never wrapped to 16 bits).
unsigned long boundedNumber(const MenuItem& item, unsigned long value, unsigned long typeMax) {
    // extra can lower the type's maximum but not raise it. If the minimum lies above the maximum,
    // the minimum wins, since clamp needs its bounds in order.
    unsigned long top = item.extra != 0 ? std::min<unsigned long>(item.extra, typeMax) : typeMax;
    return std::clamp<unsigned long>(value, item.minimum, std::max<unsigned long>(top, item.minimum));
}

bool editTextItem(UiContext& ui, MenuItem& item, const Placed& at) {
    auto field = std::get_if<std::span<char>>(&item.value);
    if (!field || field->empty()) return false;
    std::string before = itemValueText(item);
    std::string text = before;
    // Both the field and the item's width limit the text: a width of 30 on a field of 21 bytes
    // gives size 21, so 20 characters.
    size_t size = std::min(field->size(), static_cast<size_t>(item.width) + 1);
    editLine(ui, text, size, at.valueX, at.y, item.type);  // Esc keeps what was typed too
    // Unchanged text is not written back, so the bytes of the field stay exactly as they were.
    if (text == before) return false;
    storeText(*field, text);
    return true;
}

// A number held at its maximum is said, so nobody takes the stored value for the typed one.
unsigned long heldNumber(UiContext& ui, const MenuItem& item, unsigned long value, unsigned long typeMax) {
    unsigned long stored = boundedNumber(item, value, typeMax);
    // Only a cut at the top is announced; a number raised to its minimum is stored without a
    // message.
    if (stored < value)
        messageBox(ui, std::to_string(value) + " is above the highest value: " + std::to_string(stored) + " stored");
    return stored;
}

bool editNumberItem(UiContext& ui, MenuItem& item, const Placed& at) {
    std::string text = itemValueText(item);
    int digits = item.kind() == ItemType::number32 ? 10 : std::max(item.width, 1);
    // The returned key is not looked at, so Esc stores the typed number just as Enter does.
    editLine(ui, text, static_cast<size_t>(digits) + 1, at.valueX, at.y, item.type);
    unsigned long value = readNumber(text);
    if (auto p = std::get_if<uint32_t*>(&item.value); p && *p) {
        auto stored = static_cast<uint32_t>(heldNumber(ui, item, value, 0xFFFFFFFFul));
        bool changed = stored != loadField(*p);
        storeField(*p, stored);
        return changed;
    }
    if (auto p = std::get_if<uint16_t*>(&item.value); p && *p) {
        // The number is held before the cast: 70000 becomes 65535, where the cast alone would give
        // 4464.
        auto stored = static_cast<uint16_t>(heldNumber(ui, item, value, 0xFFFF));
        if (item.kind() == ItemType::number16Min1 && stored == 0) stored = 1;
        bool changed = stored != loadField(*p);
        storeField(*p, stored);
        return changed;
    }
    return false;
}

// An AKA entry (one of the list itself) may not repeat another entry's address.
bool takenByAnotherAka(std::span<const AkaEntry> akas, const FtnAddress* entry, const FtnAddress& address) {
    // Entries are recognised by their place in memory, not by value, so the rule binds only an
    // item bound to the list's own entry; an address kept elsewhere may equal an AKA. Zone 0 is
    // exempt, so several entries may hold it.
    const bool isAka =
        std::any_of(akas.begin(), akas.end(), [&](const AkaEntry& aka) { return &aka.address == entry; });
    if (!isAka || address.zone == 0) return false;
    return std::any_of(akas.begin(), akas.end(),
                       [&](const AkaEntry& aka) { return &aka.address != entry && aka.address == address; });
}

bool editAddressItem(UiContext& ui, MenuItem& item, const Placed& at) {
    auto field = std::get_if<AddressField>(&item.value);
    if (!field || !field->address) return false;
    // Read once outside the loop, so a refused address comes back as it was typed and can be
    // corrected.
    std::string text = itemValueText(item);
    for (;;) {
        // Size 25 allows 24 characters, the width valueWidthOf gives this kind. Unlike in text and
        // number items, Esc drops what was typed.
        if (editLine(ui, text, 25, at.valueX, at.y, item.type) == key::esc) return false;
        uint16_t fakenet = 0;
        std::string address = text;
        // "2:10/3-77" is split into the address "2:10/3" and fakenet 77; without a dash the
        // fakenet is 0.
        if (size_t dash = text.find('-'); dash != std::string::npos) {
            unsigned long typed = readNumber(text.substr(dash + 1));
            if (typed > 65535ul) messageBox(ui, "Fakenet " + std::to_string(typed) + " is above 65535: 65535 stored");
            fakenet = static_cast<uint16_t>(std::min(typed, 65535ul));
            address = text.substr(0, dash);
        }
        NodeNumberResult parsed = parseNodeNumber(address, ui.settings.akas, 0);
        if (parsed.message) {
            messageBox(ui, *parsed.message);  // and back to the field: a typo never wipes the address
            // This message ends the edit with nothing stored, while the others lead back to the
            // field.
            if (*parsed.message == kNoMainAka) return false;
            continue;
        }
        if (takenByAnotherAka(ui.settings.akas, field->address, parsed.address)) {
            messageBox(ui, "This address is already the main address or another AKA");
            continue;
        }
        // Compared before the store below, which overwrites the old address.
        bool changed = !(parsed.address == *field->address);
        *field->address = parsed.address;
        // Width 1 is the item's sign that its fakenet is shown and edited; otherwise the stored
        // fakenet is left alone.
        if (item.width == 1 && field->fakenet) {
            changed = changed || *field->fakenet != fakenet;
            *field->fakenet = fakenet;
        }
        return changed;
    }
}

// Returns whether a value changed; for actions and descriptors that is what their callback says.
// The key matters only to flag sets, the other kinds act the same for whatever key led here.
bool actOnItem(UiContext& ui, MenuItem& item, const Placed& at, uint16_t code) {
    if (item.displayOnly()) return false;
    if (isTextItem(item.kind())) return editTextItem(ui, item, at);
    switch (item.kind()) {
        case ItemType::number16:
        case ItemType::number16Min1:
        case ItemType::number32: return editNumberItem(ui, item, at);
        case ItemType::yesNo:
        case ItemType::yesNoInverted:
            if (auto p = std::get_if<uint16_t*>(&item.value); p && *p) {
                // width is the bit mask of the switch: with mask 4 a stored 5 becomes 1 and the
                // next press makes it 5 again. The other bits of the word are kept.
                storeField(*p, static_cast<uint16_t>(loadField(*p) ^ static_cast<uint16_t>(item.width)));
                return true;
            }
            return false;
        case ItemType::choice:
            if (auto p = std::get_if<ChoiceList*>(&item.value); p && *p) return runChoice(ui, **p, at.valueX, at.y);
            return false;
        case ItemType::flags:
            // Enter on a flag set does nothing, as only the keys 1 to 8 name a flag.
            if (auto p = std::get_if<FlagField>(&item.value); p && code >= '1' && code <= '8') {
                // The setting makes every set two-state, whatever its own cycle says.
                bool toggle = p->cycle == FlagField::Cycle::toggle || ui.settings.quickBbsFlags;
                cycleFlag(*p, code - '1', toggle);
                return true;
            }
            return false;
        case ItemType::nodeNumber: return editAddressItem(ui, item, at);
        case ItemType::action:
            if (auto p = std::get_if<std::function<bool()>>(&item.value); p && *p) return (*p)();
            return false;
        case ItemType::descriptor:
        case ItemType::board:
        case ItemType::exportList:
            if (auto p = std::get_if<Descriptor>(&item.value); p && p->edit) return p->edit();
            return false;
        case ItemType::subMenu:
            if (auto p = std::get_if<Menu*>(&item.value); p && *p)
                return runMenu(ui, **p, at.labelX, at.y, nullptr, GlobalMode::off);
            return false;
        default: return false;
    }
}

}  // namespace

std::string buildDateText() { return buildDateWords(); }

// Returns true only when the stored byte really changes, so picking the current option again
// counts as no change.
bool runChoice(UiContext& ui, ChoiceList& list, int x, int y) {
    size_t count = list.options.size();
    if (count == 0) return false;
    // Up to 16 options make one column; more are split with the odd one on the left, so 17 give 9
    // and 8.
    size_t perColumn = count <= 16 ? count : (count + 1) / 2;
    int columnWidth = 0;
    for (const auto& option : list.options) columnWidth = std::max(columnWidth, static_cast<int>(option.text.size()));
    columnWidth += 2;
    int columns = count <= 16 ? 1 : 2;
    int width = columnWidth * columns + 2;
    int height = static_cast<int>(perColumn) + 2;
    // Near the right or lower edge the list moves left or up from the value until it fits, but not
    // past 0.
    int x1 = std::min(x - 1, kScreenWidth - 3 - width);
    int y1 = std::min(y - 1, kHelpRow - 1 - height);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    if (!ui.windows.openWindow(std::nullopt, x1, y1, x1 + width - 1, y1 + height - 1)) return false;
    size_t current = list.currentIndex();
    bool chosen = false;
    auto draw = [&] {
        for (size_t i = 0; i < count; ++i) {
            // Options run down the first column, then the second: with 9 per column, option 12 is
            // at column 1, row 3.
            int cx = x1 + 1 + static_cast<int>(i / perColumn) * columnWidth;
            int cy = y1 + 1 + static_cast<int>(i % perColumn);
            Paint paint = i == current
                              ? ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112)
                              : ui.paint(ColourEntry::value, ColourEntry::windowBackground, 7);
            ui.screen.putTextFill(" " + list.options[i].text, ' ', columnWidth, cx, cy, paint);
        }
    };
    runKeyLoop(ui.screen, draw, [&](uint16_t code) {
        if (code == key::esc) return KeyAction::leave;
        if (code == key::enter) {
            // Worked out before the next line overwrites the byte it compares with.
            chosen = list.stored && *list.stored != list.options[current].value;
            if (list.stored) *list.stored = list.options[current].value;
            return KeyAction::leave;
        }
        if (code == key::up) current = (current + count - 1) % count;
        if (code == key::down) current = (current + 1) % count;
        if (code == key::left && current >= perColumn) current -= perColumn;
        // Stays put when there is no option opposite: with 17 options, 8 + 9 is out of range.
        if (code == key::right && current + perColumn < count) current += perColumn;
        if (code == key::home || code == key::ctrlPageUp) current = 0;
        if (code == key::end || code == key::ctrlPageDown) current = count - 1;
        if (!key::isExtended(code) && code > ' ' && code < 0x80) {
            // A letter or digit: the next entry (wrapping) whose text starts with it.
            const char wanted = toUpperAscii(static_cast<char>(code));
            // Begins after the current option and reaches it last, so pressing the same letter
            // again walks through all options that start with it.
            for (size_t step = 1; step <= count; ++step) {
                size_t i = (current + step) % count;
                const std::string& text = list.options[i].text;
                if (!text.empty() && toUpperAscii(text[0]) == wanted) {
                    current = i;
                    break;
                }
            }
        }
        return KeyAction::stay;
    });
    ui.windows.closeWindow();
    return chosen;
}

namespace {

// The menu's window opened where it fits; none when it does not.
std::optional<Layout> openMenuWindow(UiContext& ui, const Menu& menu, int x, int y) {
    if (menu.items.empty()) return std::nullopt;
    Layout layout = layoutMenu(menu, x, y);
    // The window must fit into rows 0 to 23, above the help line.
    if (layout.window.height() > 24) return std::nullopt;
    // Moved up to stay above the help line, and left to keep its shadow on the screen.
    int up = std::max(0, layout.window.y2 - 23);
    int left = std::max(0, layout.window.x2 - (kScreenWidth - 2));
    // Laid out afresh instead of shifting the window alone, so the items move with it: a bottom
    // row of 26 moves everything up by 3.
    if (up > 0 || left > 0) layout = layoutMenu(menu, x - left, y - up);
    // A menu too wide for the screen ends up left of column 0 after the move and is refused.
    if (layout.window.x1 < 0 || layout.window.y1 < 0) return std::nullopt;
    if (!ui.windows.openWindow(menu.title ? std::optional<std::string_view>(*menu.title) : std::nullopt,
                               layout.window.x1, layout.window.y1, layout.window.x2, layout.window.y2))
        return std::nullopt;
    return layout;
}

}  // namespace

// On true the window stays open for the caller to close. The index past the last item draws the
// menu without a selection.
bool showMenu(UiContext& ui, const Menu& menu, int x, int y) {
    std::optional<Layout> layout = openMenuWindow(ui, menu, x, y);
    if (!layout) return false;
    drawMenu(ui, menu, *layout, menu.items.size(), GlobalMode::off);
    return true;
}

// False means either that nothing changed or that the window did not open. openMenuWindow refuses
// an empty menu, so current is a valid index from the start.
bool runMenu(UiContext& ui, Menu& menu, int x, int y, int* selection, GlobalMode global) {
    std::optional<Layout> opened = openMenuWindow(ui, menu, x, y);
    if (!opened) return false;
    Layout layout = *opened;
    size_t current = firstSelectable(menu);
    // A remembered selection that is negative, out of range or display-only is ignored, and the
    // menu starts at its first selectable item.
    if (selection && *selection >= 0 && static_cast<size_t>(*selection) < menu.items.size() &&
        selectable(menu.items[static_cast<size_t>(*selection)]))
        current = static_cast<size_t>(*selection);
    bool changed = false;
    static constexpr uint16_t kAboutKeys[] = {key::altA, key::altB, key::altO, key::altU, key::altT};
    size_t aboutProgress = 0;
    runKeyLoop(
        ui.screen, [&] { drawMenu(ui, menu, layout, current, global); },
        [&](uint16_t code) {
            // Keys that continue the sequence are swallowed here. The counter goes back to 0
            // before the message, so it does not index past the array.
            if (code == kAboutKeys[aboutProgress]) {
                if (++aboutProgress == std::size(kAboutKeys)) {
                    aboutProgress = 0;
                    messageBox(ui, "This program was compiled on " + std::string(buildDateText()));
                }
                return KeyAction::stay;
            }
            // A key out of sequence starts over, but Alt+A already counts as the first step:
            // Alt+A, Alt+A, Alt+B leaves the counter at 2.
            aboutProgress = code == key::altA ? 1 : 0;
            MenuItem& item = menu.items[current];
            const Placed& at = layout.items[current];
            switch (code) {
                case key::esc: return KeyAction::leave;
                case key::f1: showItemHelp(ui, item); break;
                case key::f7:
                case key::f10:
                    // Esc does not write the selection, so a caller that passes -1 can tell by it
                    // whether F7 or F10 ended the menu.
                    if (selection) *selection = static_cast<int>(current);
                    return KeyAction::leave;
                case key::up: current = verticalStep(menu, layout, current, -1); break;
                case key::down: current = verticalStep(menu, layout, current, 1); break;
                case key::left: current = stepItem(menu, current, -1); break;
                case key::right: current = stepItem(menu, current, 1); break;
                case key::home:
                case key::ctrlPageUp: current = firstSelectable(menu); break;
                case key::end:
                case key::ctrlPageDown: current = lastSelectable(menu); break;
                case key::ins:
                    if (global == GlobalMode::on) item.globalMark = true;
                    break;
                case key::del:
                    if (global == GlobalMode::on) item.globalMark = false;
                    break;
                case key::enter:
                    if (item.displayOnly()) break;
                    // changed is only ever set, so a later edit that changes nothing does not hide
                    // an earlier one.
                    if (actOnItem(ui, item, at, code)) changed = true;
                    // Marked even when the value stayed the same, so a value can be chosen for the
                    // global change as it is; Del takes the mark off.
                    if (global == GlobalMode::on) item.globalMark = true;
                    break;
                default: {
                    if (key::isExtended(code)) break;
                    // Digits on a flag set and Backspace on a choice act on the item at once and
                    // do not reach the hot key search; Backspace opens the choice list as Enter
                    // does.
                    bool flagKey = item.kind() == ItemType::flags && code >= '1' && code <= '8';
                    bool choiceBack = item.kind() == ItemType::choice && code == key::backspace;
                    if (flagKey || choiceBack) {
                        if (actOnItem(ui, item, at, code)) changed = true;
                        if (global == GlobalMode::on) item.globalMark = true;
                        break;
                    }
                    char wanted = toUpperAscii(static_cast<char>(code));
                    size_t n = menu.items.size();
                    // A hot key only moves the selection and does not act on the item. The search
                    // starts after the current item, so repeating a letter steps through the items
                    // that share it. hotKey gives 0 for a label without a capital, hence the test
                    // of wanted.
                    for (size_t step = 1; step <= n; ++step) {
                        size_t i = (current + step) % n;
                        if (selectable(menu.items[i]) && menu.items[i].hotKey() == wanted && wanted != 0) {
                            current = i;
                            break;
                        }
                    }
                }
            }
            return KeyAction::stay;
        });
    ui.windows.closeWindow();
    return changed;
}
