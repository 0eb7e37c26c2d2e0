/*
 * Moves the cursor and the top row over the rules and shifts the entries to insert or remove one.
 * The cursor may equal count, the empty line after the last rule, so onEntry() is asked before the
 * rule there is used. openInsert and takeBackInsert leave count to the caller, while
 * removeAtCursor lowers it itself.
 */
#include "setup/pack_manager/pack_rule_list.h"

#include <algorithm>
#include <cstring>

std::string_view PackRuleList::text(int n) const {
    const char* t = file.rules[n].text;
    return {t, strnlen(t, kPackRuleSize)};
}

void PackRuleList::setText(int n, std::string_view value) {
    char* t = file.rules[n].text;
    // Cut so that a terminator remains. The value must not be a view of this same rule, which is
    // cleared before the copy.
    const size_t length = std::min(value.size(), kPackRuleSize - 1);
    std::memset(t, 0, kPackRuleSize);
    std::memcpy(t, value.data(), length);
}

void PackRuleList::up() {
    if (cursor == 0) return;
    --cursor;
    if (cursor < top) top = cursor;
}

void PackRuleList::down() {
    if (count == 0 || cursor >= count) return;
    ++cursor;
    if (cursor - top >= kPackListRows) ++top;
}

void PackRuleList::pageUp() {
    if (count == 0) return;
    if (top < kPackListRows - 1) {
        cursor = top = 0;
        return;
    }
    cursor -= kPackListRows - 1;
    top -= kPackListRows - 1;
}

void PackRuleList::pageDown() {
    if (count == 0) return;
    // With 40 rules, top 0 goes to 14; from 14 the cursor goes to 39 and top to 26, which leaves
    // the empty line in the last row.
    if (top + 27 < count) {
        cursor += kPackListRows - 1;
        top += kPackListRows - 1;
        return;
    }
    cursor = count - 1;
    if (count >= kPackListRows) top = count - (kPackListRows - 1);
}

void PackRuleList::home() { cursor = top = 0; }

void PackRuleList::end() {
    if (count == 0) return;
    cursor = count - 1;
    if (count > kPackListRows) top = count - kPackListRows;
}

bool PackRuleList::openInsert() {
    if (count >= kPackRuleCount) return false;
    std::memmove(&file.rules[cursor + 1], &file.rules[cursor],
                 static_cast<size_t>(kPackRuleCount - 1 - cursor) * kPackRuleSize);
    std::memset(file.rules[cursor].text, 0, kPackRuleSize);
    return true;
}

void PackRuleList::takeBackInsert() {
    std::memmove(&file.rules[cursor], &file.rules[cursor + 1],
                 static_cast<size_t>(kPackRuleCount - 1 - cursor) * kPackRuleSize);
    // The shift leaves the last slot's old content in place, so a full list would show its last
    // rule twice.
    std::memset(file.rules[kPackRuleCount - 1].text, 0, kPackRuleSize);
}

void PackRuleList::removeAtCursor() {
    takeBackInsert();
    --count;
    ++changes;
    if (top > 0 && count - cursor <= kPackListRows - 1) --top;
}
