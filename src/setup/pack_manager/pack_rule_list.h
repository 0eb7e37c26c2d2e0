#pragma once
// The Pack Manager's list: the 128 entries of tolvo.pck, the cursor (up to the empty line after the last
// entry), the entry in the top row of the 15 shown, and a count of changes; the keys' moves, no screen.
#include <string>
#include <string_view>

#include "config/records/pack_rules_file.h"

inline constexpr int kPackListRows = 15;

struct PackRuleList {
    PackRulesFile file{};
    int count = 0;
    int cursor = 0;
    int top = 0;
    unsigned changes = 0;

    // The entries before the first empty one.
    void recount() { count = packRulesInUse(file); }
    std::string_view text(int n) const;
    void setText(int n, std::string_view text);

    void up();
    void down();
    void pageUp();
    void pageDown();
    void home();
    void end();
    // Ins: an empty place at the cursor (false when all 128 are used); takeBackInsert undoes it.
    [[nodiscard]] bool openInsert();
    void takeBackInsert();
    // Removes the entry at the cursor and keeps the cursor's row in view.
    void removeAtCursor();
    [[nodiscard]] bool onEntry() const { return cursor < count; }
};
