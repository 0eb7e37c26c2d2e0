/*
 * Edits one line of text in place on the screen, from the first draw to Enter or Esc. Keys come
 * through runKeyLoop, which redraws the field before each wait; a typed character first passes the
 * item type's filter and then goes in by insert or overwrite. Enter hands the text to
 * checkOnEnter, whose outcome decides whether editing goes on. Text, cursor position, edit mode
 * and the clear-on-first-key state live in editLine and are shared by its two lambdas.
 */
#include "setup/ui/line_editor.h"

#include <algorithm>

#include "setup/screen/key_codes.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_filter.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/menu.h"

namespace {

constexpr uint8_t kPadding = 176;  // ░

bool isWordChar(char c) { return c != ' '; }

// Goes back over blanks first, then over the word before them: in "ab cd" position 3 leads to 0.
size_t previousWordStart(const std::string& text, size_t pos) {
    while (pos > 0 && !isWordChar(text[pos - 1])) --pos;
    while (pos > 0 && isWordChar(text[pos - 1])) --pos;
    return pos;
}

// Leaves the current word, then skips the blanks after it: in "ab cd" position 0 leads to 3.
size_t nextWordStart(const std::string& text, size_t pos) {
    while (pos < text.size() && isWordChar(text[pos])) ++pos;
    while (pos < text.size() && !isWordChar(text[pos])) ++pos;
    return pos;
}

void drawField(UiContext& ui, const std::string& text, size_t cells, int x, int y) {
    Paint input = ui.paint(ColourEntry::inputForeground, ColourEntry::inputBackground, 7);
    ui.screen.putTextFill(std::string_view(text), static_cast<char>(kPadding), static_cast<int>(cells), x, y, input);
}

}  // namespace

uint16_t editLine(UiContext& ui, std::string& text, size_t size, int x, int y, uint16_t type) {
    // One place of size is kept for the closing zero, so 9 allows 8 characters. The test for 0
    // keeps the unsigned subtraction from wrapping.
    const size_t capacity = size > 0 ? size - 1 : 0;
    if (text.size() > capacity) text.resize(capacity);
    const std::string before = text;
    const size_t cells = std::min<size_t>(capacity, static_cast<size_t>(std::max(kScreenWidth - x, 1)));
    ControlCodes controls = ui.settings.controlCodes ? ControlCodes::allowed : ControlCodes::refused;
    EditMode mode = EditMode::insert;
    size_t pos = text.size();
    bool clearOnFirst = !(type & item_flag::keepOnFirstKey);
    int savedCursor = ui.screen.cursorSize();
    uint16_t ending = key::esc;
    auto draw = [&] {
        drawField(ui, text, cells, x, y);
        ui.screen.setCursorSize(mode == EditMode::insert ? kCursorLarge : kCursorSmall);
        // After the last character of a full field pos lies one past the cells, so the cursor is
        // held on the last one: with 8 cells, pos 8 is shown on cell 7.
        ui.screen.moveCursor(x + static_cast<int>(std::min(pos, cells > 0 ? cells - 1 : 0)), y);
    };
    runKeyLoop(ui.screen, draw, [&](uint16_t code) {
        if (code == key::esc) {
            // Esc skips the checks and leaves text as edited, not as it was before. A caller that
            // wants the old value must keep it and look at the returned key.
            ui.screen.setCursorSize(savedCursor);
            ending = key::esc;
            return KeyAction::leave;
        }
        if (code == key::enter) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // The check sees the text without trailing blanks and may rewrite it, so pos can lie
            // past its end afterwards.
            CheckOutcome outcome = checkOnEnter(ui, type, text, size, before);
            if (outcome == CheckOutcome::editAgain) {
                pos = std::min(pos, text.size());
                // Typing after a failed check corrects the text instead of wiping it.
                clearOnFirst = false;
                return KeyAction::stay;
            }
            if (outcome == CheckOutcome::emptied) text.clear();
            if (outcome == CheckOutcome::restored) text = before;
            // The loop does not draw again after leave, so the checked text has to be put on the
            // screen here.
            drawField(ui, text, cells, x, y);
            ui.screen.setCursorSize(savedCursor);
            ending = key::enter;
            return KeyAction::leave;
        }
        switch (code) {
            case key::left: pos = pos > 0 ? pos - 1 : 0; break;
            case key::right: pos = std::min(pos + 1, text.size()); break;
            case key::home: pos = 0; break;
            case key::end: pos = text.size(); break;
            case key::ctrlLeft: pos = previousWordStart(text, pos); break;
            case key::ctrlRight: pos = nextWordStart(text, pos); break;
            case key::ins: mode = mode == EditMode::insert ? EditMode::overwrite : EditMode::insert; break;
            case key::del:
                if (pos < text.size()) text.erase(pos, 1);
                break;
            case key::backspace:
                if (pos > 0) text.erase(--pos, 1);
                break;
            case key::ctrlEnd: text.erase(pos); break;
            case key::ctrlY:
                text.clear();
                pos = 0;
                break;
            case key::uncoded:
                showHelpLine(ui, "That character has no code in code page 437, the character set of the bases");
                break;
            default: {
                if (key::isExtended(code)) break;  // other extended keys do nothing
                auto accepted = filterTypedChar(type, static_cast<uint8_t>(code), controls, mode);
                if (!accepted) break;
                // Reached only once the filter has accepted the character, so a refused one does
                // not empty the field here.
                if (clearOnFirst) {
                    text.clear();
                    pos = 0;
                }
                char c = static_cast<char>(*accepted);
                // Overwriting at the end of the text has nothing to replace and so inserts, under
                // the same limit; inside the text it also works in a full field.
                if (mode == EditMode::insert || pos >= text.size()) {
                    if (text.size() >= capacity) break;  // full: refused
                    text.insert(pos, 1, c);
                } else {
                    text[pos] = c;
                }
                ++pos;
                clearOnFirst = false;
                return KeyAction::stay;
            }
        }
        if (code != key::ctrlY) clearOnFirst = false;  // the cursor was moved or the text changed
        return KeyAction::stay;
    });
    return ending;
}
