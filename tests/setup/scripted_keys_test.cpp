// Dialogs and the line editor driven through a scripted key source: no terminal.
#include <gtest/gtest.h>

#include <array>

#include "scripted_keys.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/group_set.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/line_editor.h"
#include "setup/ui/menu.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr uint16_t kText = static_cast<uint16_t>(ItemType::text);
const std::string kPadding(1, static_cast<char>(176));

std::string padded(std::string text, size_t width) {
    while (text.size() < width) text += kPadding;
    return text;
}

// A wait for something outside the screen: the keys are handled as they come, a tick between them, and either
// side ends it. With no interval each poll is followed by a tick.
TEST(ScriptedKeysTest, TimedKeyLoopTicksBetweenKeysUntilOneSideLeaves) {
    struct Case {
        const char* what;
        int ticksToLeave;  // 0: only Esc leaves
        int wantTicks;
        size_t wantKeysLeft;
    } cases[] = {
        {"Esc ends the wait", 0, 2, 1},
        {"the second tick ends it", 2, 2, 2},
    };
    for (const Case& c : cases) {
        Screen screen;
        ScriptedKeys keys(screen, {'a', 'b', key::esc, 'z'});
        std::vector<uint16_t> handled;
        int ticks = 0;
        runTimedKeyLoop(
            screen, std::chrono::milliseconds(0),
            [&] { return ++ticks == c.ticksToLeave ? KeyAction::leave : KeyAction::stay; },
            [&](uint16_t code) {
                handled.push_back(code);
                return code == key::esc ? KeyAction::leave : KeyAction::stay;
            });
        EXPECT_EQ(ticks, c.wantTicks) << c.what;
        EXPECT_EQ(keys.left(), c.wantKeysLeft) << c.what;
        EXPECT_EQ(handled.size(), 4 - c.wantKeysLeft) << c.what;
    }
}

}  // namespace

TEST(ScriptedKeysTest, YesNoIgnoresOtherKeysAndRestoresTheScreen) {
    Screen screen;
    UiContext ui(screen);
    screen.colours()[ColourEntry::windowStyle] = 0;  // saves what is under the window
    CellBuffer before = screen.cells();
    ScriptedKeys keys(screen, {'x', key::f1, 'y'});
    EXPECT_EQ(askYesNo(ui, "Delete this entry ?", 'N'), 'Y');
    EXPECT_EQ(keys.waits(), 3u);
    EXPECT_EQ(keys.overrun(), 0);
    // Width 19 + 4 centred: the window spans columns 28-51, the question at column 30.
    const CellBuffer& shown = keys.seen(0);
    EXPECT_EQ(rowText(shown, 11, 30, 19), "Delete this entry ?");
    EXPECT_EQ(rowText(shown, 12, 37, 5), "[y/N]");
    EXPECT_EQ(shown.at(28, 9).character, frameChars(screen.colours()[ColourEntry::windowStyle]).topLeft);
    EXPECT_EQ(rowText(keys.seen(2), 11, 30, 19), "Delete this entry ?");  // x and F1 left it open
    for (int y = 0; y < kScreenHeight; ++y) EXPECT_EQ(rowText(screen.cells(), y), rowText(before, y)) << y;
}

TEST(ScriptedKeysTest, YesNoEnterGivesTheDefaultAndEscIsEsc) {
    Screen screen;
    UiContext ui(screen);
    {
        ScriptedKeys keys(screen, {key::enter});
        EXPECT_EQ(askYesNo(ui, "Save changes ?", 'y'), 'Y');
        EXPECT_EQ(rowText(keys.seen(0), 12, 37, 5), "[Y/n]");
    }
    {
        ScriptedKeys keys(screen, {'n'});
        EXPECT_EQ(askYesNo(ui, "Save changes ?", 'Y'), 'N');
    }
    ScriptedKeys keys(screen, {key::esc});
    EXPECT_EQ(askYesNo(ui, "Save changes ?", 'Y'), key::esc);
    EXPECT_EQ(keys.left(), 0u);
}

TEST(ScriptedKeysTest, MessageBoxTakesOneKeyAndClearsTheHelpLine) {
    Screen screen;
    UiContext ui(screen);
    screen.colours()[ColourEntry::windowStyle] = 0;
    ScriptedKeys keys(screen, {key::down, 'a'});
    showHelpLine(ui, "Some help");
    messageBox(ui, "Not available in this version\nsecond line");
    EXPECT_EQ(keys.waits(), 1u);
    EXPECT_EQ(keys.left(), 1u);  // any key closes it: the second stays unread
    const CellBuffer& shown = keys.seen(0);
    EXPECT_EQ(rowText(shown, 11, 25, 29), "Not available in this version");
    EXPECT_EQ(rowText(shown, 11).find("second"), std::string::npos);
    EXPECT_EQ(rowText(shown, kHelpRow), std::string(kScreenWidth, ' '));
    EXPECT_EQ(rowText(screen.cells(), 11, 25, 29), std::string(29, ' '));
}

TEST(ScriptedKeysTest, LineEditorMovesInsertsOverwritesAndTrims) {
    Screen screen;
    UiContext ui(screen);
    std::string text = "hello world";
    // Ctrl+Left to "world", insert X, Ins to overwrite, Y over the w, End, two blanks trimmed.
    ScriptedKeys keys(screen, {key::ctrlLeft, 'X', key::ins, 'Y', key::end, ' ', ' ', key::enter});
    EXPECT_EQ(editLine(ui, text, 21, 5, 7, kText | item_flag::keepOnFirstKey), key::enter);
    EXPECT_EQ(text, "hello XYorld");
    EXPECT_EQ(rowText(keys.seen(0), 7, 5, 20), padded("hello world", 20));
    EXPECT_EQ(rowText(keys.seen(3), 7, 5, 20), padded("hello Xworld", 20));
    EXPECT_EQ(rowText(keys.seen(7), 7, 5, 20), padded("hello XYorld  ", 20));
    EXPECT_EQ(rowText(screen.cells(), 7, 5, 20), padded("hello XYorld", 20));
    EXPECT_EQ(keys.left(), 0u);
}

TEST(ScriptedKeysTest, LineEditorFirstKeyReplacesAndTheFieldIsFull) {
    Screen screen;
    UiContext ui(screen);
    std::string text = "old";
    std::vector<uint16_t> script = typed("abcdef");
    script.push_back(key::backspace);
    script.push_back(key::home);
    script.push_back(key::del);
    script.push_back(key::enter);
    ScriptedKeys keys(screen, script);
    // Size 5 holds four characters: e and f are refused.
    EXPECT_EQ(editLine(ui, text, 5, 0, 3, kText), key::enter);
    EXPECT_EQ(text, "bc");
    EXPECT_EQ(rowText(keys.seen(1), 3, 0, 4), padded("a", 4));
    EXPECT_EQ(rowText(keys.seen(6), 3, 0, 4), "abcd");
}

TEST(ScriptedKeysTest, LineEditorEscAndTheTextDialog) {
    Screen screen;
    UiContext ui(screen);
    std::string text = "keep";
    {
        ScriptedKeys keys(screen, {'z', key::esc});
        EXPECT_EQ(editLine(ui, text, 10, 0, 3, kText), key::esc);
    }
    {
        ScriptedKeys keys(screen, {'!', key::enter});
        EXPECT_EQ(askText(ui, "Origin line", "Tolvo"), "Tolvo!");
        EXPECT_EQ(rowText(keys.seen(1), 13, 8, 6), "Tolvo!");
    }
    ScriptedKeys keys(screen, {'!', key::esc});
    EXPECT_EQ(askText(ui, "Origin line", "Tolvo"), "");
}

TEST(ScriptedKeysTest, GroupSetEnterKeepsTheChangeAndEscCancels) {
    Screen screen;
    UiContext ui(screen);
    const std::vector<std::string> names = {"Fidonet"};
    {
        ScriptedKeys keys(screen, {'+', 'b', key::enter});
        EXPECT_EQ(selectGroupSet(ui, 0, names), 67108861);  // all 26 but B
        EXPECT_EQ(rowText(keys.seen(0), 8, 17, 9), "A Fidonet");
    }
    ScriptedKeys keys(screen, {'+', key::esc});
    EXPECT_EQ(selectGroupSet(ui, 5, names), -1);
}

TEST(ScriptedKeysTest, ChoiceListLetterJumpsAndEnterStores) {
    Screen screen;
    UiContext ui(screen);
    uint8_t stored = 2;
    ChoiceList list{&stored, {{"Hudson", 1}, {"JAM", 2}, {"Squish", 3}, {"Passthrough", 4}}};
    {
        ScriptedKeys keys(screen, {'h', key::up, key::enter});
        EXPECT_TRUE(runChoice(ui, list, 10, 5));
        EXPECT_EQ(stored, 4);  // h to Hudson, Up wraps round to Passthrough
    }
    ScriptedKeys keys(screen, {key::down, key::esc});
    EXPECT_FALSE(runChoice(ui, list, 10, 5));
    EXPECT_EQ(stored, 4);
    // The window's first row holds the first option, the current one in the selection colours.
    EXPECT_EQ(rowText(keys.seen(0), 5, 10, 7), " Hudson");
}

TEST(ScriptedKeysTest, AskChoiceTakesOnlyItsLetters) {
    Screen screen;
    UiContext ui(screen);
    {
        ScriptedKeys keys(screen, {'x', key::f2, 'a'});
        EXPECT_EQ(askChoice(ui, "[S]kip, [A]bort", "SA"), 'A');
        EXPECT_EQ(keys.waits(), 3u);
    }
    ScriptedKeys keys(screen, {key::esc});
    EXPECT_EQ(askChoice(ui, "[S]kip, [A]bort", "SA"), 0);
}

TEST(ScriptedKeysTest, MenuHotKeyEditsAFieldAndF10KeepsTheSelection) {
    Screen screen;
    UiContext ui(screen);
    std::array<char, 31> name{};
    uint16_t count = 7;
    Menu menu = newMenu(" Demo menu ");
    MenuItem nameItem;
    nameItem.type = kText;
    nameItem.label = "Name";
    nameItem.width = 30;
    nameItem.value = std::span<char>(name.data(), name.size());
    ASSERT_EQ(addItem(menu, nameItem), 0);
    MenuItem countItem;
    countItem.type = static_cast<uint16_t>(ItemType::number16);
    countItem.label = "Count";
    countItem.width = 5;
    countItem.value = &count;
    ASSERT_EQ(addItem(menu, countItem), 0);
    std::vector<uint16_t> script = {'c', key::enter};
    for (uint16_t code : typed("42")) script.push_back(code);
    script.push_back(key::enter);
    script.push_back(key::f10);
    int selection = 0;
    {
        ScriptedKeys keys(screen, script);
        EXPECT_TRUE(runMenu(ui, menu, 10, 4, &selection, GlobalMode::off));
        EXPECT_EQ(keys.left(), 0u);
        EXPECT_EQ(keys.overrun(), 0);
    }
    EXPECT_EQ(count, 42);
    EXPECT_EQ(selection, 1);
    ScriptedKeys keys(screen, {key::up, key::esc});
    EXPECT_FALSE(runMenu(ui, menu, 10, 4, &selection, GlobalMode::off));
    EXPECT_EQ(selection, 1);  // Esc leaves the selection as it was
    bool labelShown = false;
    for (int y = 0; y < kScreenHeight; ++y)
        labelShown = labelShown || rowText(keys.seen(0), y).find("Count") != std::string::npos;
    EXPECT_TRUE(labelShown);
}
