// The listings and imports reached through the menus of the running program: a listing written where the user
// says, an Areas.BBS imported into tolvo.ar, neither counting as a change to save.
#include <fstream>

#include "tolconf_fixture.h"

namespace {

class TolconfConfigTools : public TolconfTest {
protected:
    void SetUp() override {
        TestSystem system(systemDir());
        system.config.akaList[0] = AkaEntry{FtnAddress{2, 5020, 999, 0}, 0};
        system.writeConfig();
        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Down", "Down"});
        ASSERT_TRUE(shows("Import or export configuration information"));
        keys({"Enter"});
        ASSERT_TRUE(shows("List area configuration"));
    }
};

TEST_F(TolconfConfigTools, AListingIsWrittenAndNothingIsToSave) {
    for (int i = 0; i < 8; ++i) keys({"Down"});
    ASSERT_TRUE(shows("List general configuration"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Destination file "));
    type(systemDir() + "general.txt");
    keys({"Enter"});
    ASSERT_TRUE(shows("List general configuration"));
    keys({"Escape", "Escape"});
    ASSERT_TRUE(shows("EXIT=0"));  // no "Save changes ?"
    const std::string listing = dir.read("general.txt");
    EXPECT_NE(listing.find("  -  General configuration  -  "), std::string::npos);
    EXPECT_NE(listing.find("Dup detection      : Yes\r\n"), std::string::npos);
}

TEST_F(TolconfConfigTools, AnAreasBbsIsImportedThroughImportConfig) {
    dir.write("areas.bbs", "system\n1 FIRST.AREA 2:5020/1\n!msgbase/second SECOND.AREA\n");
    keys({"End", "Up"});
    ASSERT_TRUE(shows("Import FD/IMAIL/Areas.BBS node and area configuration files"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Convert Areas.BBS into tolvo.ar"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Source file "));
    type("areas.bbs");  // a bare name is in the system directory
    keys({"Enter"});
    ASSERT_TRUE(shows("2 areas processed"));
    keys({"Enter", "Escape", "Escape", "Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
    const std::string areas = dir.read("tolvo.ar");
    EXPECT_NE(areas.find("FIRST.AREA"), std::string::npos);
    EXPECT_NE(areas.find("msgbase/second"), std::string::npos);
}

}  // namespace
