#include "setup/ui/board_select.h"

#include <charconv>
#include <string>

#include "common/text/string_printf.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/line_editor.h"
#include "setup/ui/menu.h"

namespace {

constexpr int kPerRow = 17;
constexpr int kNone = 0;

// None is tested first, so it counts as free whatever bit 0 holds. Other values must lie in 1-200,
// as test() throws outside the bitset.
bool isFree(const UsedBoards& used, int board) { return board == kNone || !used.test(static_cast<size_t>(board)); }

int firstFree(const UsedBoards& used) {
    for (int b = 1; b <= kBoardCount; ++b)
        if (isFree(used, b)) return b;
    return kNone;
}

// The next free board from board in steps of step; position 201 is "None". Single steps wrap
// round the whole list, row steps run into "None" at either end and come out at the other.
int moveTo(const UsedBoards& used, int board, int step) {
    constexpr int kNonePosition = kBoardCount + 1;
    int pos = board == kNone ? kNonePosition : board;
    // A used board is passed by repeating the step: down from 1 with 18 used gives 35. Down from
    // 190 gives 207, which becomes None, and None is free, so the search ends there.
    for (int tries = 0; tries < 2 * kNonePosition; ++tries) {
        if (step == 1 || step == -1) {
            // 201 is added so that the modulo never sees a negative number: -1 from board 1 gives
            // 200 % 201 + 1 = 201, None.
            pos = (pos - 1 + step + kNonePosition) % kNonePosition + 1;
        } else if (pos == kNonePosition) {
            pos = step > 0 ? 1 : kBoardCount;
        } else {
            pos += step;
            if (pos < 1 || pos > kBoardCount) pos = kNonePosition;
        }
        int candidate = pos == kNonePosition ? kNone : pos;
        if (isFree(used, candidate)) return candidate;
    }
    return board;
}

void drawBoards(UiContext& ui, const UsedBoards& used, int cursor) {
    for (int b = 1; b <= kBoardCount; ++b) {
        int x = 7 + ((b - 1) % kPerRow) * 4;
        int y = 9 + (b - 1) / kPerRow;
        uint8_t attribute = isFree(used, b) ? 15 : 8;
        Paint paint{static_cast<uint8_t>(attribute & 15), ui.screen.colours()[ColourEntry::windowBackground],
                    static_cast<uint8_t>(isFree(used, b) ? 15 : 7)};
        if (b == cursor) paint = ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112);
        ui.screen.putText(stringPrintf("%3u", unsigned(b)), x, y, paint);
    }
    Paint none = cursor == kNone ? ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112)
                                 : Paint{15, ui.screen.colours()[ColourEntry::windowBackground], 15};
    ui.screen.putText("None", 59, 20, none);
}

}  // namespace

std::optional<uint16_t> selectBoard(UiContext& ui, const UsedBoards& used, uint16_t current) {
    if (!ui.windows.openWindow(" Available boardnumbers ", 4, 7, 76, 21)) return std::nullopt;
    showHelpLine(ui, "Select board number (None = Don't import messages into the message base)");
    int cursor = current >= 1 && current <= kBoardCount && isFree(used, current) ? current : firstFree(used);
    std::optional<uint16_t> result;
    runKeyLoop(
        ui.screen, [&] { drawBoards(ui, used, cursor); },
        [&](uint16_t code) {
            if (code == key::esc) return KeyAction::leave;
            if (code == key::enter) {
                result = static_cast<uint16_t>(cursor);
                return KeyAction::leave;
            }
            switch (code) {
                case key::left: cursor = moveTo(used, cursor, -1); break;
                case key::right: cursor = moveTo(used, cursor, 1); break;
                case key::up: cursor = moveTo(used, cursor, -kPerRow); break;
                case key::down: cursor = moveTo(used, cursor, kPerRow); break;
                case key::home:
                case key::ctrlPageUp: cursor = firstFree(used); break;
                case key::end:
                case key::ctrlPageDown: cursor = kNone; break;
                default:
                    if (code >= '0' && code <= '9') {
                        if (!ui.windows.openWindow(" Board number ", 33, 11, 47, 13)) break;
                        std::string text(1, static_cast<char>(code));
                        uint16_t end = editLine(ui, text, 4, 38, 12,
                                                static_cast<uint16_t>(ItemType::number16) | item_flag::keepOnFirstKey);
                        ui.windows.closeWindow();
                        if (end == key::esc) break;
                        unsigned number = 0;
                        std::from_chars(text.data(), text.data() + text.size(), number);
                        if (number < 1 || number > kBoardCount)
                            cursor = kNone;
                        else if (isFree(used, static_cast<int>(number))) {
                            result = static_cast<uint16_t>(number);
                        } else {
                            cursor = moveTo(used, static_cast<int>(number), 1);
                        }
                    }
            }
            return result ? KeyAction::leave : KeyAction::stay;
        });
    ui.windows.closeWindow();
    return result;
}
