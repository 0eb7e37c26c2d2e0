// Every stored setting of tolvo.cfg is described once: its menu item is made from its row in the
// text form's tables, and every row that has a label is an item of exactly one menu.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "setup/settings/setting_rows.h"
#include "setup/text_config/field_tables.h"

namespace {

bool editsField(const ItemRow& row) { return row.kind != ItemType::subMenu && row.kind != ItemType::action; }

// A field is named by its offset and, for a flag, by its bit.
std::pair<size_t, uint32_t> whereOf(size_t offset, uint32_t bit) { return {offset, bit}; }

}  // namespace

TEST(OneDescription, EveryLabelledRowIsOneMenuItemWithItsLabelAndHelp) {
    std::map<std::pair<size_t, uint32_t>, const ItemRow*> items;
    for (const MenuRows& menu : settingsMenus())
        for (const ItemRow& row : menu.items) {
            if (!editsField(row) || (row.kind == ItemType::board && row.boardRole == BoardRole::netmail)) continue;
            const bool flag = row.kind == ItemType::yesNo || row.kind == ItemType::yesNoInverted;
            EXPECT_TRUE(items.emplace(whereOf(row.offset, flag ? row.width : 0), &row).second) << row.label;
        }
    size_t labelled = 0;
    for (const SettingsTable& table : configTables())
        for (const StoredField& f : table.fields) {
            const bool flag = f.kind == FieldKind::flag || f.kind == FieldKind::invertedFlag;
            const auto found = items.find(whereOf(f.offset, flag ? f.mask : 0));
            if (f.label.empty()) {
                EXPECT_EQ(found, items.end()) << table.name << "." << f.key << " is on a menu without a label";
                continue;
            }
            ++labelled;
            ASSERT_NE(found, items.end()) << table.name << "." << f.key << " is on no menu";
            EXPECT_EQ(found->second->label, f.label) << f.key;
            EXPECT_EQ(found->second->help, f.help) << f.key;
        }
    EXPECT_EQ(labelled, items.size()) << "a menu item without a row in the tables";
}
