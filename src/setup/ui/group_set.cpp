/*
 * Lets the user switch groups in and out of a set, or pick a single one by its letter, in the same
 * window with the same drawing. A set is a bit mask with bit 0 for "A". The rules for keys sit in
 * a function that needs no screen; the set window feeds each key through it, and its drawing
 * callback reads the same variable the key handler changes. The single pick draws a fixed mask and
 * leaves on the first valid key.
 */
#include "setup/ui/group_set.h"

#include "common/text/ascii_case.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/key_loop.h"

namespace {
// Bits 0 to 25 set, 0x03FFFFFF.
constexpr uint32_t kAllGroups = (1u << 26) - 1;
}

uint32_t groupSetAfterKey(uint32_t set, uint16_t code) {
    if (code == '+' || code == key::ins) return kAllGroups;
    if (code == '-' || code == key::del) return 0;
    // Must come before the cast to char, which would let an extended key with a letter in its low
    // byte switch a group.
    if (key::isExtended(code)) return set;
    char c = toUpperAscii(static_cast<char>(code));
    // Exclusive or switches one bit: with A and C in the set (0x5), "c" gives 0x1, A alone.
    if (c >= 'A' && c <= 'Z') return set ^ (1u << (c - 'A'));
    return set;
}

namespace {

// The 26 groups with their names in two columns; those in shown lit.
void drawGroups(UiContext& ui, uint32_t shown, std::span<const std::string> groupNames) {
    uint8_t background = ui.screen.colours()[ColourEntry::windowBackground];
    for (int j = 0; j < 13; ++j) {
        for (int half = 0; half < 2; ++half) {
            // Runs down the left column first: j = 2 in the right half is group 15, "P", at column
            // 47, row 10.
            int group = j + half * 13;
            bool in = (shown & (1u << group)) != 0;
            Paint letter =
                in ? Paint{15, background, 15} : Paint{ui.screen.colours()[ColourEntry::frameInactive], background, 7};
            Paint name = in ? Paint{15, background, 15} : Paint{8, background, 7};
            int x = half == 0 ? 17 : 47;
            char text = static_cast<char>('A' + group);
            ui.screen.putText(std::string_view(&text, 1), x, 8 + j, letter);
            // The list may hold fewer than 26 names; groups past its end are drawn with a blank
            // name.
            std::string_view groupName =
                static_cast<size_t>(group) < groupNames.size() ? std::string_view(groupNames[group]) : "";
            ui.screen.putTextFill(groupName.substr(0, 27), ' ', 27, x + 2, 8 + j, name);
        }
    }
}

}  // namespace

int64_t selectGroupSet(UiContext& ui, uint32_t set, std::span<const std::string> groupNames) {
    if (!ui.windows.openWindow(" Groups ", 15, 7, 76, 21)) return 0;
    bool cancelled = false;
    runKeyLoop(
        ui.screen, [&] { drawGroups(ui, set, groupNames); },
        [&](uint16_t code) {
            if (code == key::enter) return KeyAction::leave;
            if (code == key::esc) {
                cancelled = true;
                return KeyAction::leave;
            }
            set = groupSetAfterKey(set, code);
            return KeyAction::stay;
        });
    ui.windows.closeWindow();
    // The 64-bit result keeps -1 apart from every 32-bit set. After Esc the changes are dropped,
    // as set is a local copy.
    return cancelled ? int64_t{-1} : int64_t{set};
}

GroupPick selectGroupLetter(UiContext& ui, int current, std::span<const std::string> groupNames, GroupAll all) {
    GroupPick pick;
    // pick starts as cancelled, so this exit and Esc need not set anything.
    if (!ui.windows.openWindow(" Groups ", 15, 7, 76, 21)) return pick;
    // The range test also protects the shift: -1 or 26 lights all groups instead of shifting by an
    // invalid count.
    const uint32_t shown = current >= 0 && current < 26 ? 1u << current : kAllGroups;
    runKeyLoop(
        ui.screen, [&] { drawGroups(ui, shown, groupNames); },
        [&](uint16_t code) {
            if (code == key::esc) return KeyAction::leave;
            // When all is not offered, Enter falls through to the tests below and keeps the window
            // open.
            if (code == key::enter && all == GroupAll::offered) {
                pick.outcome = GroupPick::Outcome::all;
                return KeyAction::leave;
            }
            if (key::isExtended(code)) return KeyAction::stay;
            char c = toUpperAscii(static_cast<char>(code));
            if (c < 'A' || c > 'Z') return KeyAction::stay;
            pick.outcome = GroupPick::Outcome::group;
            pick.group = c - 'A';
            return KeyAction::leave;
        });
    ui.windows.closeWindow();
    return pick;
}
