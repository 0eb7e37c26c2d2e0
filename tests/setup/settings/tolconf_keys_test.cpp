// Keys and answers of the menus: the letter jump of choice lists, F1 help, values that are held
// at their maximum, an AKA that repeats the main address.
#include "tolconf_fixture.h"

namespace {

class TolconfKeys : public TolconfTest {
protected:
    void SetUp() override {
        TestSystem system(systemDir());
        system.config.akaList[0] = AkaEntry{FtnAddress{2, 5020, 999, 0}, 0};
        system.writeConfig();
        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
    }
    void intoMiscellaneous(std::initializer_list<std::string> downs, const std::string& title) {
        keys({"Enter"});
        ASSERT_TRUE(shows(" Miscellaneous "));
        keys(std::vector<std::string>(downs));
        keys({"Enter"});
        ASSERT_TRUE(shows(title));
    }
    // Escapes out of menus nested depth deep; "N" when there is something to save.
    void leaveWithoutSaving(int depth, bool changed) {
        for (int i = 0; i < depth; ++i) keys({"Escape"});
        if (changed) {
            ASSERT_TRUE(shows("Save changes ?"));
            keys({"n"});
        }
        ASSERT_TRUE(shows("EXIT=0"));
    }
};

TEST_F(TolconfKeys, ChoiceListJumpsToTheEntryStartingWithTheLetter) {
    intoMiscellaneous({}, " General ");
    keys({"Down"});
    ASSERT_TRUE(shows("Mailer used"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Binkley/Portal of Power"));
    type("b");
    keys({"Enter", "Escape", "Escape", "Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_EQ(readConfig().mailer, 3);  // Binkley/Portal of Power, the only entry starting with B
}

TEST_F(TolconfKeys, F1ShowsTheItemsHelpWhatItTakesAndTheKeys) {
    keys({"Down"});
    ASSERT_TRUE(shows("System related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows("File handles, colors, buffer sizes"));
    keys({"Enter"});
    ASSERT_TRUE(shows("The max number of export addresses"));
    keys({"F1"});
    ASSERT_TRUE(shows(" Help "));
    // From the same row as the text form's: its key and limits.
    ASSERT_TRUE(shows("Text form: [system] max_exports"));
    ASSERT_TRUE(shows("Takes 0 or 64 to 256"));
    ASSERT_TRUE(shows("Enter edit  Esc back"));
    keys({"Enter"});  // any key closes the window and does nothing else
    ASSERT_TRUE(session->waitFor("The max number of export addresses"));
    EXPECT_EQ(session->screen().find("Takes 0 or 64 to 256"), std::string::npos);
    // A choice: its names as the text form writes them.
    keys({"End", "F1"});
    ASSERT_TRUE(shows("Text form: [system] color_set"));
    ASSERT_TRUE(shows("'Winter'"));
    keys({"Escape"});
    leaveWithoutSaving(3, false);
}

TEST_F(TolconfKeys, NumbersAboveTheirMaximumAreHeldThereAndSaidSo) {
    intoMiscellaneous({"Down"}, " Message base ");
    type("A");
    ASSERT_TRUE(shows("Highest msg number before Tolkit Maint"));
    keys({"Enter"});
    type("99999");
    keys({"Enter"});
    ASSERT_TRUE(shows("99999 is above the highest value: 32767 stored"));
    keys({"Enter"});
    keys({"Escape", "Escape", "Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_EQ(readConfig().autoRenumber, 32767);
}

TEST_F(TolconfKeys, AkaRepeatingTheMainAddressIsRefusedAndAFakenetAbove65535Said) {
    intoMiscellaneous({"Down", "Down", "Down", "Down", "Down", "Down", "Down"}, " Addresses 1 ");
    keys({"Down"});
    ASSERT_TRUE(shows("AKA  zone:net/node[.point][-fakenet]"));
    keys({"Enter"});
    type("2:5020/999");
    keys({"Enter"});
    ASSERT_TRUE(shows("This address is already the main address or another AKA"));
    keys({"Enter"});
    // Still in the field: another address is taken.
    keys({"C-u"});
    for (int i = 0; i < 12; ++i) keys({"BSpace"});
    type("2:5020/998-99999");
    keys({"Enter"});
    ASSERT_TRUE(shows("Fakenet 99999 is above 65535: 65535 stored"));
    keys({"Enter"});
    ASSERT_TRUE(shows("2:5020/998"));
    leaveWithoutSaving(3, true);
}

}  // namespace
