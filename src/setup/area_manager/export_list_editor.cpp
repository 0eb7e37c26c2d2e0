/*
 * Shows an area's export list in a window and edits it in place, so there is no cancel: Esc leaves
 * with whatever has been done. The key handler works on the caller's span through insertExport,
 * removeExport and exportFlagsAfterKey, and sets one changed flag that becomes the result. Drawing
 * and key handling share current, the selected index, and top, the first index shown. Both count
 * the used entries anew, since the span has a fixed size and only its front part is in use.
 */
#include "setup/area_manager/export_list_editor.h"

#include <algorithm>
#include <string>

#include "common/text/ascii_case.h"
#include "setup/area_manager/area_list.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/key_loop.h"

namespace {

constexpr int kX1 = 40, kY1 = 8, kX2 = 71, kY2 = 18;
constexpr size_t kShown = 9;

// An entry with several of these bits set shows only the first in this order: read-only,
// write-only, lock.
const char* flagText(uint16_t flags) {
    if ((flags & kExportReadOnly) != 0) return "r/o";
    if ((flags & kExportWriteOnly) != 0) return "w/o";
    if ((flags & kExportLocked) != 0) return "lock";
    return "";
}

void drawKeyLine(UiContext& ui) {
    ui.screen.putTextFill("", ' ', kScreenWidth, 0, kHelpRow,
                          ui.paint(ColourEntry::label, ColourEntry::windowBackground, 7));
    const Paint keyPaint{14, 0, 15}, word{13, 0, 7};
    int x = 0;
    for (auto [k, w] : {std::pair{"Page Up", ""},
                        {"Page Down", ""},
                        {"Insert", ""},
                        {"Delete", ""},
                        {"Home", " First"},
                        {"End", " Last"},
                        {"R", "/o"},
                        {"W", "/o"},
                        {"L", "ock"}}) {
        ui.screen.putText(k, x, kHelpRow, keyPaint);
        x += static_cast<int>(std::string_view(k).size());
        ui.screen.putText(w, x, kHelpRow, word);
        x += static_cast<int>(std::string_view(w).size()) + 2;
    }
}

}  // namespace

// Clears all three bits, then sets the chosen one only if it was off. With read-only set, R gives
// no flag and W gives write-only alone. Bits outside the three are kept, and another key returns
// flags unchanged, which the caller takes as nothing done. key must be upper case.
uint16_t exportFlagsAfterKey(uint16_t flags, char key) {
    uint16_t bit = 0;
    if (key == 'R') bit = kExportReadOnly;
    if (key == 'W') bit = kExportWriteOnly;
    if (key == 'L') bit = kExportLocked;
    if (bit == 0) return flags;
    const uint16_t others = static_cast<uint16_t>(flags & ~(kExportReadOnly | kExportWriteOnly | kExportLocked));
    return static_cast<uint16_t>(others | ((flags & bit) ^ bit));
}

bool exportListEditor(UiContext& ui, std::span<ExportEntry> exports, size_t limit, int aka) {
    if (!ui.windows.openWindow(" Nodes ", kX1, kY1, kX2, kY2)) return false;
    size_t current = 0, top = 0;
    bool changed = false;
    auto draw = [&] {
        const size_t used = usedExports(exports).size();
        drawKeyLine(ui);
        for (size_t r = 0; r < kShown; ++r) {
            const size_t i = top + r;
            const int y = kY1 + 1 + static_cast<int>(r);
            Paint paint = i == current && i < used
                              ? ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112)
                              : ui.paint(ColourEntry::value, ColourEntry::windowBackground, 7);
            std::string line;
            if (i < used) line = " " + formatAddress(exports[i].address);
            if (used == 0 && r == 0) line = " Empty";
            ui.screen.putTextFill(line, ' ', 25, kX1 + 1, y, paint);
            ui.screen.putTextFill(i < used ? flagText(exports[i].flags) : "", ' ', 5, kX1 + 26, y,
                                  ui.paint(ColourEntry::value, ColourEntry::windowBackground, 7));
        }
    };
    runKeyLoop(ui.screen, draw, [&](uint16_t code) {
        const size_t used = usedExports(exports).size();
        switch (code) {
            case key::esc: return KeyAction::leave;
            case key::up: current = current > 0 ? current - 1 : 0; break;
            case key::down: current = current + 1 < used ? current + 1 : current; break;
            case key::pageUp: current = current > 8 ? current - 8 : 0; break;
            case key::pageDown: current = used == 0 ? 0 : std::min(current + 8, used - 1); break;
            case key::home: current = 0; break;
            case key::end: current = used == 0 ? 0 : used - 1; break;
            case key::ins: {
                // A full list ignores Insert without a message; the bound is the smaller of the
                // limit and the span.
                if (used >= std::min(limit, exports.size())) break;
                std::optional<FtnAddress> node = askNodeNumber(ui, "Insert node", aka);
                if (!node || node->zone == 0) break;
                if (insertExport(exports, *node, limit) == ExportInsert::present) {
                    messageBox(ui, "Nodenumber is already in list");
                    break;
                }
                changed = true;
                // The new entry went to its sorted place, so it has to be looked up to be
                // selected.
                for (size_t i = 0; i < exports.size(); ++i)
                    if (exports[i].address == *node) current = i;
                break;
            }
            case key::del:
                if (used == 0) break;
                if (askYesNo(ui, "Delete this node ?", 'Y') != 'Y') break;
                changed |= removeExport(exports, exports[current].address);
                // used is still the count before the removal: with 5 entries and the last (4)
                // deleted, current becomes 3. current > 0 means used is at least 2 here, so used -
                // 2 can't wrap.
                if (current > 0 && current + 1 >= used) current = used - 2;
                break;
            default: {
                if (key::isExtended(code) || used == 0) break;
                const char c = toUpperAscii(static_cast<char>(code));
                const uint16_t after = exportFlagsAfterKey(exports[current].flags, c);
                if (after != exports[current].flags) {
                    exports[current].flags = after;
                    changed = true;
                }
            }
        }
        if (current < top) top = current;
        // Selecting 12 with top 0 gives top 4, so the rows show 4 to 12.
        if (current >= top + kShown) top = current - kShown + 1;
        return KeyAction::stay;
    });
    ui.windows.closeWindow();
    return changed;
}
