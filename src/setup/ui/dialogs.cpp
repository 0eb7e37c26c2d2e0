/*
 * Runs the small modal prompts: each one opens a window, blocks until the user has decided, closes
 * the window and hands back the answer. The message, yes/no and letter prompts share a centred
 * window and one routine that cuts and cleans their line, while the file name and text prompts
 * share a one-field window. A window that cannot open ends a prompt at once with its fallback or
 * an empty result. File names then pass the refusal rules and an overwrite question, and node
 * numbers go through a parser that can send the user back to the field.
 */
#include "setup/ui/dialogs.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "platform/file_ops.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/file_name_rules.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/line_editor.h"
#include "setup/ui/menu.h"
#include "setup/ui/node_number.h"

namespace {

constexpr size_t kMessageMax = 76;

// One line that fits the grid: a longer reply would draw outside the screen, and a control byte from a
// network reply would move the terminal's cursor.
std::string messageLine(std::string_view text) {
    // Without a line end the search gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    std::string line(text.substr(0, kMessageMax));
    // The unsigned cast matters: with a signed char, bytes from 128 up would be negative, compare
    // below 0x20 and turn into dots.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
    return line;
}

// A window at rows 9-13 centred on a text of the given width; false when it cannot open.
bool openCentred(UiContext& ui, int textWidth) {
    // The text counts as at least 10 columns and gets 4 more around it, so 3 characters give a
    // width of 14 and the longest line, 76, gives 80.
    int width = std::max(textWidth, 10) + 4;
    int x1 = (kScreenWidth - width) / 2;
    return ui.windows.openWindow(std::nullopt, x1, 9, x1 + width - 1, 13);
}

Paint labelPaint(UiContext& ui) { return ui.paint(ColourEntry::label, ColourEntry::windowBackground, 15); }
Paint questionPaint(UiContext& ui) { return ui.paint(ColourEntry::question, ColourEntry::windowBackground, 15); }

int centredColumn(size_t width) { return (kScreenWidth - static_cast<int>(width)) / 2; }

// The one-field window of the file name and text prompts: columns 6-72, rows 12-14.
std::optional<std::string> fieldWindow(UiContext& ui, std::string_view title, std::string initial, uint16_t type) {
    if (!ui.windows.openWindow(title, 6, 12, 72, 14)) return std::nullopt;
    // The editor works on initial itself, which is why that string is the result. The window is
    // closed before the key is examined, so Esc and Enter both leave the screen restored.
    uint16_t end = editLine(ui, initial, 64, 8, 13, type);
    ui.windows.closeWindow();
    if (end == key::esc) return std::nullopt;
    return initial;
}

}  // namespace

// Filling to the full screen width wipes what is left of a longer text shown before.
void showHelpLine(UiContext& ui, std::string_view text) {
    ui.screen.putTextFill(text, ' ', kScreenWidth, 0, kHelpRow,
                          ui.paint(ColourEntry::helpForeground, ColourEntry::helpBackground, 7));
}

void showWorking(UiContext& ui) {
    ui.screen.putTextFill("Working...", ' ', kScreenWidth, 0, kHelpRow, Paint{12, 8, 135});
    // Drawn at once, so the text is visible before the caller starts its long operation.
    ui.screen.refresh();
}

void messageBox(UiContext& ui, std::string_view text) {
    std::string line = messageLine(text);
    showHelpLine(ui, "");
    if (!openCentred(ui, static_cast<int>(line.size()))) return;
    ui.screen.putText(line, centredColumn(line.size()), 11, labelPaint(ui));
    waitAnyKey(ui.screen);
    ui.windows.closeWindow();
}

int askYesNo(UiContext& ui, std::string_view question, char defaultAnswer) {
    std::string line = messageLine(question);
    // Any default other than y or Y counts as N, so the fallback is one of the two letters the
    // callers compare with.
    char fallback = toUpperAscii(defaultAnswer) == 'Y' ? 'Y' : 'N';
    if (!openCentred(ui, static_cast<int>(line.size()))) return fallback;
    ui.screen.putText(line, centredColumn(line.size()), 11, questionPaint(ui));
    ui.screen.putText(fallback == 'Y' ? "[Y/n]" : "[y/N]", 37, 12, questionPaint(ui));
    int answer = 0;
    // The loop runs while answer is 0, so keys that match no branch are ignored. Extended codes
    // are ruled out before the cast to char, because the cast drops the high byte and could turn
    // such a key into a Y or N.
    runKeyLoop(ui.screen, {}, [&](uint16_t code) {
        if (code == key::enter)
            answer = fallback;
        else if (code == key::esc)
            answer = key::esc;
        else if (!key::isExtended(code) && (toUpperAscii(char(code)) == 'Y' || toUpperAscii(char(code)) == 'N'))
            answer = toUpperAscii(char(code));
        return answer == 0 ? KeyAction::stay : KeyAction::leave;
    });
    ui.windows.closeWindow();
    return answer;
}

char askChoice(UiContext& ui, std::string_view question, std::string_view letters) {
    std::string line = messageLine(question);
    if (!openCentred(ui, static_cast<int>(line.size()))) return 0;
    ui.screen.putText(line, centredColumn(line.size()), 11, questionPaint(ui));
    char answer = 0;
    runKeyLoop(ui.screen, {}, [&](uint16_t code) {
        // Leaves with answer still 0, the value that stands for Esc.
        if (code == key::esc) return KeyAction::leave;
        if (key::isExtended(code)) return KeyAction::stay;
        char c = toUpperAscii(static_cast<char>(code));
        // The key is upper-cased but letters is not, so callers must pass capitals: with "yn" no
        // key would match. A zero byte is turned away because 0 already means Esc.
        if (c == 0 || letters.find(c) == std::string_view::npos) return KeyAction::stay;
        answer = c;
        return KeyAction::leave;
    });
    ui.windows.closeWindow();
    return answer;
}

std::string askFileName(UiContext& ui, std::string_view title, FileNamePurpose purpose) {
    auto name = fieldWindow(ui, title, {}, static_cast<uint16_t>(ItemType::pathName));
    // Esc and an empty entry end the same way, so the checks below get a non-empty name.
    if (!name || name->empty()) return {};
    // A refused name ends the prompt after the message; the field is not offered again.
    if (auto refusal = fileNameRefusal(*name, ui.settings.systemDirectory, purpose)) {
        messageBox(ui, *refusal);
        return {};
    }
    // A size of 0 counts as existing, so an empty file also brings up the question. Only Y goes
    // on: N, Esc and a window that fails to open (default N) all give up the name.
    if (purpose == FileNamePurpose::destination && fileSize(*name) >= 0 &&
        askYesNo(ui, "File already exists. Overwrite ?", 'N') != 'Y')
        return {};
    return *name;
}

std::string askText(UiContext& ui, std::string_view title, std::string_view initial) {
    auto text =
        fieldWindow(ui, title, std::string(initial), static_cast<uint16_t>(ItemType::text) | item_flag::keepOnFirstKey);
    // The caller cannot tell Esc from a field that was emptied and confirmed.
    return text.value_or(std::string());
}

std::optional<FtnAddress> askNodeNumber(UiContext& ui, std::string_view title, int aka) {
    int x1 = 26;
    if (!ui.windows.openWindow(title, x1, 11, x1 + 27, 13)) return std::nullopt;
    std::string text;
    std::optional<FtnAddress> result;
    // text lives outside the loop, so after a message the user corrects what was typed instead of
    // starting again. The window stays open under the message box and is closed once, after the
    // loop.
    for (;;) {
        uint16_t end = editLine(ui, text, 25, x1 + 2, 12, static_cast<uint16_t>(ItemType::nodeNumber));
        if (end == key::esc || text.empty()) break;
        NodeNumberResult parsed = parseNodeNumber(text, ui.settings.akas, aka);
        if (parsed.message) {
            messageBox(ui, *parsed.message);
            // This message with zone 0 ends the prompt with no address; any other message returns
            // to the field.
            if (parsed.address.zone == 0 && *parsed.message == kNoMainAka) break;
            continue;
        }
        result = parsed.address;
        break;
    }
    ui.windows.closeWindow();
    return result;
}
