/*
 * Shows the text rules of tolvo.pck in a window and lets the keys change them there. packManager
 * reads the file into one PackRuleList, and the key loop draws that list and turns each key code
 * into a list move, an insert, an edit or a removal. Changes stay in memory until save() rewrites
 * the file through writePackRules, on F7, F10 or a Y at Esc. The list's count of changes decides
 * whether Esc asks at all.
 */
#include "setup/pack_manager/pack_manager.h"

#include <cerrno>
#include <memory>

#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/line_editor.h"
#include "setup/ui/menu.h"

namespace {

constexpr int kFirstRow = 6;
constexpr int kTextColumn = 6;
constexpr int kTextWidth = 65;

std::string packPath(const std::string& systemDir) {
    return resolveExisting(systemDir, std::string(kPackRulesFileName));
}

void drawKeyLine(UiContext& ui) {
    const Paint keyName{14, 0, 7};
    const Paint word{13, 0, 7};
    Screen& s = ui.screen;
    s.putTextFill(std::nullopt, ' ', kScreenWidth, 0, kHelpRow, Paint{7, 0, 7});
    s.putText("Page Up  ", 0, kHelpRow, keyName);
    s.putText("Page Down  ", 9, kHelpRow, keyName);
    // Each text starts where the one before it ends: "Ins " at 20 has 4 characters, so "Insert  "
    // stands at 24.
    const struct {
        const char* name;
        int nameColumn;
        const char* word;
        int wordColumn;
    } keys[] = {{"Ins ", 20, "Insert  ", 24},
                {"Del ", 32, "Delete  ", 36},
                {"Enter ", 44, "Edit  ", 50},
                {"Home ", 56, "First  ", 61},
                {"End ", 68, "Last ", 72}};
    for (const auto& k : keys) {
        s.putText(k.name, k.nameColumn, kHelpRow, keyName);
        s.putText(k.word, k.wordColumn, kHelpRow, word);
    }
    s.putText("  ", 77, kHelpRow, keyName);
}

// The bar is hidden while a line is edited, so that row is drawn in the normal colours.
enum class Bar { shown, hidden };

void drawList(UiContext& ui, const PackRuleList& list, Bar bar) {
    const Paint normal = ui.paint(ColourEntry::highlight, ColourEntry::windowBackground, 7);
    const Paint selected = ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 0x70);
    for (int r = 0; r < kPackListRows; ++r) {
        const int n = list.top + r;
        // The leading space puts the text at column 7, where editRule also opens its editor. Rows
        // past the last rule become blanks, which wipes what a longer list left there.
        const std::string text = n < list.count ? " " + std::string(list.text(n)) : std::string();
        // The cursor may equal list.count, so the bar can lie on the empty line after the last
        // rule.
        const bool isCursor = bar == Bar::shown && n == list.cursor;
        ui.screen.putTextFill(std::string_view(text), ' ', kTextWidth, kTextColumn, kFirstRow + r,
                              isCursor ? selected : normal);
    }
    // Comes after the loop, which would blank it; row 13 is the middle of rows 6 to 20.
    if (list.count == 0) ui.screen.putText("**** Empty ****", 32, 13, normal);
}

// The rule at the cursor edited in its row; the text as left (empty when given up).
// Esc gives the text back as it was.
std::string editRule(UiContext& ui, const PackRuleList& list, const std::string& before) {
    const int row = kFirstRow + list.cursor - list.top;
    std::string text = before;
    if (editLine(ui, text, kPackRuleSize, kTextColumn + 1, row, static_cast<uint16_t>(ItemType::packString)) ==
        key::esc)
        return before;
    return text;
}

void insertRule(UiContext& ui, PackRuleList& list) {
    if (!list.openInsert()) return;
    ++list.count;  // the new line shows while it is edited
    drawList(ui, list, Bar::hidden);
    const std::string text = editRule(ui, list, {});
    // Esc hands back the empty text passed in, so giving up and leaving the line empty both end
    // here: the entries and count go back to what they were, and changes is untouched.
    if (text.empty()) {
        list.takeBackInsert();
        --list.count;
        return;
    }
    list.setText(list.cursor, text);
    ++list.changes;
}

void editAtCursor(UiContext& ui, PackRuleList& list) {
    drawList(ui, list, Bar::hidden);
    // text() gives only a view into the list, so the editor works on a copy.
    const std::string text = editRule(ui, list, std::string(list.text(list.cursor)));
    ++list.changes;
    // An emptied rule is removed, since an empty entry would end the list for recount().
    if (text.empty())
        list.removeAtCursor();
    else
        list.setText(list.cursor, text);
}

PackSave save(UiContext& ui, const std::string& systemDir, const PackRuleList& list) {
    if (writePackRules(systemDir, list)) return PackSave::saved;
    messageBox(ui, "Can't write to tolvo.pck");
    return PackSave::failed;
}

}  // namespace

PackFileRead readPackRules(const std::string& systemDir, PackRuleList& list) {
    list = PackRuleList{};
    File file;
    // A missing file is an ordinary start without rules: packManager reports the other failures
    // but not this one.
    if (!file.open(packPath(systemDir), kOpenRead))
        return file.error() == ENOENT ? PackFileRead::missing : PackFileRead::failed;
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&list.file);
    // One read may give less than asked, so it goes on until the structure is full or the file
    // ends. Bytes not reached stay zero from the reset above.
    while (got < sizeof list.file) {
        const ssize_t n = file.read(bytes + got, sizeof list.file - got);
        if (n < 0) {
            list = PackRuleList{};  // a read error: as an empty list
            return PackFileRead::failed;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // A rule is a text: its last byte stays a terminator.
    for (PackRuleEntry& rule : list.file.rules) rule.text[kPackRuleSize - 1] = '\0';
    list.recount();
    const bool closed = file.close();
    // A short file or a failed close still leaves the rules that were read in the list.
    return got < kPackRulesMinReadSize || !closed ? PackFileRead::shortFile : PackFileRead::read;
}

bool writePackRules(const std::string& systemDir, const PackRuleList& list) {
    // Starts as zeros and takes only the counted rules, so the file keeps its full size and
    // nothing left behind the last rule is written.
    PackRulesFile out{};
    for (int n = 0; n < list.count; ++n) out.rules[n] = list.file.rules[n];
    return replaceFileAtomic(packPath(systemDir), std::string_view(reinterpret_cast<const char*>(&out), sizeof out))
        .ok();
}

PackSave packManager(UiContext& ui) {
    const std::string& systemDir = ui.settings.systemDirectory;
    auto list = std::make_unique<PackRuleList>();
    const PackFileRead read = readPackRules(systemDir, *list);
    if (read == PackFileRead::shortFile) messageBox(ui, "Can't read tolvo.pck");
    if (read == PackFileRead::failed) messageBox(ui, "Can't read tolvo.pck: it is taken as empty");
    drawKeyLine(ui);
    if (!ui.windows.openWindow(" Pack Manager ", 5, 5, 71, 21)) return PackSave::nothingSaved;
    PackSave saved = PackSave::nothingSaved;
    runKeyLoop(
        ui.screen, [&] { drawList(ui, *list, Bar::shown); },
        [&](uint16_t code) {
            PackRuleList& l = *list;
            switch (code) {
                case key::up: l.up(); break;
                case key::down: l.down(); break;
                case key::pageUp: l.pageUp(); break;
                case key::pageDown: l.pageDown(); break;
                case key::home:
                case key::ctrlPageUp: l.home(); break;
                case key::end:
                case key::ctrlPageDown: l.end(); break;
                case key::ins: insertRule(ui, l); break;
                case key::enter:
                    if (l.onEntry()) editAtCursor(ui, l);
                    break;
                case key::del:
                    if (l.onEntry() && askYesNo(ui, "Delete this entry ?", 'Y') == 'Y') l.removeAtCursor();
                    break;
                case key::esc: {
                    if (l.changes == 0) return KeyAction::leave;
                    // Y saves and leaves, Esc goes back to the list, and another answer leaves
                    // with nothing saved.
                    const int answer = askYesNo(ui, "Save changes in pack manager ?", 'Y');
                    if (answer == 'Y') saved = save(ui, systemDir, l);
                    return answer == key::esc ? KeyAction::stay : KeyAction::leave;
                }
                // These save without asking, even with no changes, and leave whether or not the
                // write succeeded.
                case key::f7:
                case key::f10: saved = save(ui, systemDir, l); return KeyAction::leave;
                default: break;
            }
            return KeyAction::stay;
        });
    ui.windows.closeWindow();
    return saved;
}
