// The tables of the settings tree and the files of the setup program, without a terminal.
#include <gtest/gtest.h>

#include "config/config_options.h"
#include "setup/settings/settings_tree.h"
#include "setup/settings/setup_files.h"
#include "support/temp_dir.h"

// The tables address the record by offset and size, so a wrong row would read or overwrite a
// neighbouring field without any error from the compiler.
TEST(SettingsTables, FieldsLieInsideTheRecordAndMenusFit) {
    for (const MenuRows& menu : settingsMenus()) {
        EXPECT_LE(menu.items.size(), kMaxMenuItems) << menu.title;
        for (const ItemRow& item : menu.items) {
            // An item of size 0 has no bytes in the record, so its offset means nothing.
            if (item.size == 0) continue;
            EXPECT_LE(item.offset + item.size, kConfigRecordSize) << menu.title << " " << item.label;
            if (item.size == 2) {
                EXPECT_EQ(item.offset % 2, 0u) << item.label;  // aligned 16-bit fields
            }
            if (isTextItem(item.kind)) {
                // The field must be larger than the number of characters that can be typed, which
                // leaves a byte for the terminating zero.
                EXPECT_GT(item.size, static_cast<size_t>(item.width)) << item.label;
            }
        }
    }
}

TEST(SettingsTables, ItemsEditTheNamedFields) {
    // The tree hands out uint16_t pointers straight into the record. With the start aligned, a
    // field at an even offset is aligned too.
    struct alignas(8) Holder {
        ConfigRecord cfg{};
    };
    auto holder = std::make_unique<Holder>();
    ConfigRecord& cfg = holder->cfg;
    SettingsTree tree(cfg, {});
    ASSERT_TRUE(tree.complete());
    // Compares the end of the label, so that a prefix in front of it doesn't matter; the first
    // match in menu order wins. After a failed search the first item is returned, only to have a
    // valid reference.
    auto find = [&](MenuId id, std::string_view label) -> MenuItem& {
        for (MenuItem& item : tree.menu(id).items)
            if (item.label.ends_with(label)) return item;
        ADD_FAILURE() << label;
        return tree.menu(id).items.front();
    };
    // For a yes/no item, width holds the bit mask, and the value points to the 16-bit field in the
    // record.
    auto toggle = [&](MenuId id, std::string_view label) {
        MenuItem& item = find(id, label);
        **std::get_if<uint16_t*>(&item.value) ^= static_cast<uint16_t>(item.width);
    };
    // The record starts with all zeros, so each comparison also shows that no other bit of the
    // field was touched.
    toggle(MenuId::messageBase, "Quick toss");
    EXPECT_EQ(cfg.mbOptions, kMbQuickToss);
    // TRACE is stored inverted: switching the item once on an empty record sets the bit that turns
    // it off.
    toggle(MenuId::pingTrace, "Enable TRACE");
    EXPECT_EQ(cfg.pingOptions, kPingBitNoTrace);
    toggle(MenuId::autoExport, "Include B/D/R");
    EXPECT_EQ(cfg.genOptions, kGenIncludeBadDupRecovery);
    toggle(MenuId::logging, "DEBUG: log all");
    EXPECT_EQ(cfg.logMask, 0x8000);

    // Writes one letter through the item and looks for it in the record. Array indexes count from
    // 0, so group N is element 13 and user 8 is element 7.
    std::get_if<std::span<char>>(&find(MenuId::compression, "JAR").value)->front() = 'j';
    std::get_if<std::span<char>>(&find(MenuId::compression, "-?-").value)->front() = 'x';
    std::get_if<std::span<char>>(&find(MenuId::groupNames, "N").value)->front() = 'n';
    std::get_if<std::span<char>>(&find(MenuId::users, " 8 ").value)->front() = 'u';
    EXPECT_EQ(cfg.arcCmd[10][0], 'j');
    EXPECT_EQ(cfg.arcCmd[9][0], 'x');
    EXPECT_EQ(cfg.groupNames[13][0], 'n');
    EXPECT_EQ(cfg.users[7].name[0], 'u');

    // The copy holds pointers, so writing through it still changes the record.
    AddressField aka = *std::get_if<AddressField>(&find(MenuId::addresses2, "AKA 31").value);
    aka.address->zone = 3;
    *aka.fakenet = 9;
    EXPECT_EQ(cfg.akaList[31].address.zone, 3);
    EXPECT_EQ(cfg.akaList[31].fakenet, 9);

    ChoiceList& compression = **std::get_if<ChoiceList*>(&find(MenuId::compression, "Def").value);
    *compression.stored = compression.options.front().value;
    EXPECT_EQ(cfg.defCompression, 0xFF);  // None
}

TEST(SetupFiles, UsersChoiceRoundTrip) {
    struct Case {
        uint8_t bbsAttr;
        int choice;
    };
    // Bit 0x08 decides first: without it the choice is 0, whatever 0x20 says. With it, 0x20 set
    // gives 1 and 0x20 clear gives 2, so 0x49 is choice 2.
    for (const Case& c : {Case{0x00, 0}, Case{0x20, 0}, Case{0x28, 1}, Case{0x08, 2}, Case{0x49, 2}}) {
        EXPECT_EQ(usersChoiceOf(c.bbsAttr), c.choice) << int(c.bbsAttr);
        EXPECT_EQ(usersChoiceOf(withUsersChoice(0x41, c.choice)), c.choice);
        EXPECT_EQ(withUsersChoice(0x41, c.choice) & 0x41, 0x41);  // the other bits stay
    }
}

TEST(SetupFiles, NewAreasCountWholeEntries) {
    TempDir dir;
    const std::string system = dir.path() + "/";
    EXPECT_EQ(countNewAreas(system), 0u);
    // An entry takes 61 bytes and a partial one doesn't count: 130 bytes hold 2 entries and 60
    // bytes none. The count stops at 50, although 4000 bytes would hold 65.
    for (auto [size, count] : {std::pair<size_t, size_t>{130, 2}, {61, 1}, {60, 0}, {4000, 50}}) {
        dir.write("tolvo.bde", std::string(size, 'x'));
        EXPECT_EQ(countNewAreas(system), count) << size;
    }
}

TEST(SetupFiles, AreaDefaultsSavedAndReadBack) {
    TempDir dir;
    const std::string system = dir.path() + "/";
    // The directory is still empty, so this load has to fall back on the built-in values.
    AreaDefaultsLoad first = loadAreaDefaults(system, 64);
    EXPECT_EQ(first.source, AreaDefaultsSource::builtIn);
    EXPECT_EQ(first.defaults.record().options, kAreaSecurity);
    first.defaults.record().bbsAttr = 0x28;
    ASSERT_EQ(saveAreaDefaults(system, first.defaults, 64, 1000), 0);
    AreaDefaultsLoad again = loadAreaDefaults(system, 64);
    EXPECT_EQ(again.source, AreaDefaultsSource::file);
    EXPECT_EQ(again.defaults.record().bbsAttr, 0x28);
    // A later save keeps the file's creation time.
    ASSERT_EQ(saveAreaDefaults(system, again.defaults, 64, 2000), 0);
    // The second save was given time 2000, but the creation time must still be the one read back
    // after the first.
    EXPECT_EQ(loadAreaDefaults(system, 64).defaults.creationTime, again.defaults.creationTime);

    dir.write("tolvo.ard", "not a record file");
    // A file that can't be recognised is removed, and the result says so, which sets it apart from
    // a file that was never there.
    EXPECT_EQ(loadAreaDefaults(system, 64).source, AreaDefaultsSource::builtInFileDeleted);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.ard")));
}

// Every value ends at least one blank before the right frame, and the values of a later column
// start where its widest label ends.
TEST(SettingsTables, ValuesAlignAndKeepOffTheFrame) {
    struct alignas(8) Holder {
        ConfigRecord cfg{};
    };
    auto holder = std::make_unique<Holder>();
    SettingsTree tree(holder->cfg, {});
    ASSERT_TRUE(tree.complete());
    for (size_t m = 0; m < kMenuCount; ++m) {
        const Menu& menu = tree.menu(static_cast<MenuId>(m));
        for (const MenuItem& item : menu.items) {
            const int valueStart = item.column == 0 ? menu.labelWidth - 2 : item.column + menu.valueOffset(item.column);
            EXPECT_LT(valueStart + valueWidthOf(item), menu.width) << item.label;  // a blank before the frame
            if (item.column != 0) {
                EXPECT_GE(menu.valueOffset(item.column), static_cast<int>(item.label.size()) + 2) << item.label;
            }
        }
    }
}
