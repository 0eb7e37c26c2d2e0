// The Uplink Manager: labels, the two columns, an uplink edited through every kind of its items with scripted
// keys, and an edit in TolconfW64 on a tmux terminal saved with the configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_options.h"
#include "config/config_record.h"
#include "scripted_keys.h"
#include "settings/tolconf_fixture.h"
#include "setup/screen/key_codes.h"
#include "setup/uplink_manager/uplink_manager.h"

namespace {

// The index counts from 0, the label from 1: index 4 shows as " 5". Number, two blanks and
// "2:280/7" make 11 characters, and 16 blanks fill up to 27. A point of 0 is left out, and an
// unused entry keeps just its number.
TEST(UplinkLabel, NumberAndAddressInTwentySevenCharacters) {
    UplinkEntry used{};
    used.uplink = {2, 280, 7, 0};
    EXPECT_EQ(uplinkLabel(4, used), " 5  2:280/7" + std::string(16, ' '));
    EXPECT_EQ(uplinkLabel(11, UplinkEntry{}), "12" + std::string(25, ' '));
    used.uplink = {2, 280, 7, 3};
    EXPECT_EQ(uplinkLabel(31, used), "32  2:280/7.3" + std::string(14, ' '));
}

class UplinkManagerKeys : public ::testing::Test {
protected:
    // AKAs 1 and 2 stay empty between two defined ones, so the origin list has entries without an
    // address to show.
    void SetUp() override {
        cfg.akaList[0].address = {2, 5020, 999, 0};
        cfg.akaList[3].address = {2, 5020, 999, 3};
        std::strcpy(cfg.groupNames[2], "Group C");
    }
    // Runs the manager once on cfg with the scripted keys and returns whether it reports a change.
    // cfg keeps its edits afterwards, while seen and overrun are replaced by those of this run.
    bool run(std::vector<uint16_t> keys) {
        Screen screen;
        UiSettings settings;
        // A view of cfg's own list, not a copy, so cfg must outlive the context.
        settings.akas = std::span<const AkaEntry>(cfg.akaList, kAkaCount);
        settings.systemDirectory = "/";
        UiContext ui(screen, settings);
        ScriptedKeys script(screen, std::move(keys));
        const bool changed = uplinkManager(ui, cfg);
        seen.clear();
        // One text per wait for a key, its 25 rows joined by line breaks; a text searched for must
        // therefore fit in one row.
        for (size_t n = 0; n < script.waits(); ++n) {
            std::string all;
            for (int y = 0; y < 25; ++y) all += rowText(script.seen(n), y) + "\n";
            seen.push_back(all);
        }
        overrun = script.overrun();
        return changed;
    }
    // True when any screen of the last run held the text, no matter when. It can't tell the order
    // of screens.
    bool shown(std::string_view text) const {
        for (const std::string& s : seen)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    alignas(8) ConfigRecord cfg{};
    std::vector<std::string> seen;
    int overrun = 0;
};

TEST_F(UplinkManagerKeys, TwoColumnsAndTheNextItemIsTheOtherColumn) {
    cfg.uplinks[16].uplink = {2, 280, 17, 0};
    // Right and Enter open uplink 17, Down goes to its second item, F1 opens the help on it. The
    // three Escapes close the help, the uplink and the manager. Nothing was edited, so the result
    // is false.
    EXPECT_FALSE(run({key::right, key::enter, key::down, key::f1, key::esc, key::esc, key::esc}));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(shown(" 1" + std::string(25, ' ') + "   17  2:280/17")) << seen[0];
    EXPECT_TRUE(shown(" Uplink 17 ")) << "Right goes from uplink 1 to uplink 17";
    EXPECT_TRUE(shown(" - Uplink system -"));
    EXPECT_TRUE(shown("[uplink] areafix_program")) << "F1 names the setting in the text form";
    EXPECT_EQ(overrun, 0);
}

// The script finds items by counting Down keys from the top, so a new or moved item shifts
// everything after it. Enter opens a field and Enter again accepts it, leaving the cursor on the
// same item.
TEST_F(UplinkManagerKeys, EveryKindOfItemEditsItsField) {
    std::vector<uint16_t> keys{key::enter, key::enter};  // uplink 1, "Uplink system"
    for (uint16_t c : typed("2:280/7")) keys.push_back(c);
    keys.insert(keys.end(), {key::enter, key::down, key::enter});  // "AreaFix program"
    for (uint16_t c : typed("AreaFix")) keys.push_back(c);
    keys.insert(keys.end(), {key::enter, key::down, key::enter});  // "AreaFix password"
    for (uint16_t c : typed("SECRET")) keys.push_back(c);
    // This item is switched by a single Enter, with no second one to accept it.
    keys.insert(keys.end(), {key::enter, key::down, key::enter});            // "Add '+' prefix"
    keys.insert(keys.end(), {key::down, key::enter, 'A', 'C', key::enter});  // "Authorized groups"
    // The first two Downs pass over one item. In the list, two more go from value 0 to value 2,
    // the areasFileType checked below.
    keys.insert(keys.end(), {key::down, key::down, key::enter, key::down, key::down, key::enter});  // BCL
    keys.insert(keys.end(), {key::down, key::down, key::down, key::enter, key::down, key::down, key::down,
                             key::enter});  // "Origin address": AKA 3
    keys.insert(keys.end(), {key::esc, key::esc});
    EXPECT_TRUE(run(keys));
    const UplinkEntry& u = cfg.uplinks[0];
    EXPECT_EQ(FtnAddress(u.uplink), (FtnAddress{2, 280, 7, 0}));
    EXPECT_STREQ(u.areaFixProg, "AreaFix");
    EXPECT_STREQ(u.areaFixPwd, "SECRET");
    // Copied out because EXPECT_EQ takes its arguments by reference, while memcpy works at any
    // alignment of the field.
    uint16_t options = 0;
    std::memcpy(&options, &u.uplinkOptions, sizeof options);
    EXPECT_EQ(options, kUplinkAddPlus);
    uint32_t groups = 0;
    std::memcpy(&groups, &u.authGroups, sizeof groups);
    // A is bit 0 and C is bit 2; B between them must stay off.
    EXPECT_EQ(groups, 0b101u);
    EXPECT_EQ(u.areasFileType, 2) << "BCL";
    EXPECT_EQ(u.originAka, 3);
    EXPECT_TRUE(shown("AKA  1 (not defined)")) << "AKAs without an address in the origin list";
    EXPECT_TRUE(shown("2:5020/999.3"));
    EXPECT_TRUE(shown(" 1  2:280/7")) << "the label is rebuilt after the edit";
    EXPECT_EQ(overrun, 0);
}

class UplinkManagerTmux : public TolconfTest {};

// The configuration must be on disk before the program starts. Each step waits for its screen
// before sending more keys, as they would otherwise reach the screen before it.
TEST_F(UplinkManagerTmux, AnEditIsSavedWithTheConfiguration) {
    TestSystem system(systemDir());
    system.writeConfig();
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"u", "Enter"});
    ASSERT_TRUE(shows(" Uplink Manager "));
    keys({"Down", "Enter"});
    ASSERT_TRUE(shows(" Uplink 2 "));
    keys({"Enter"});
    type("2:280/2");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" 2  2:280/2"));
    keys({"Escape", "Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    // Printed only after the program has ended, so the saved file is complete when it is read.
    ASSERT_TRUE(shows("EXIT=0"));
    const ConfigRecord cfg = readConfig();
    EXPECT_EQ(FtnAddress(cfg.uplinks[1].uplink), (FtnAddress{2, 280, 2, 0}));
}

}  // namespace
