// The menu items of the imports from other tossers: the addresses go into the configuration in memory, the links
// and areas into the record files at once.
#include <gtest/gtest.h>

#include <fstream>

#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "scripted_keys.h"
#include "setup/migration/migration_menu.h"
#include "stored_records.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace {

// Drives the import menu items with scripted keys and follows one crashmail import into its three
// results: addresses in the configuration in memory, links and areas in the record files, and
// untaken lines in the report. All runs share the same system and configuration, so the failing
// import at the end works on the files left by the successful one and must not alter them.
TEST(MigrationMenu, CrashmailPrefsFillTheConfigurationInMemoryAndTheRecordFiles) {
    TempDir dir;
    TestSystem system(dir.path() + "/");
    system.config.maxExports = kMinExportsLimit;
    system.writeConfig();
    std::ofstream(system.path("my.prefs")) << "AKA 2:280/5\nAKA 2:280/6.1\nNODE 2:280/1 \"ARJ\" \"PW\"\n"
                                              "AREA \"MY.ECHO\" 2:280/6.1\nEXPORT 2:280/1 2\nBANNED 2:280/3\n";
    // Types the file name and two Enters into a new screen. Row 11 is gathered at every wait for a
    // key, so a message is found whichever wait it was shown at.
    const auto run = [&](std::string_view label, const std::string& file) {
        Screen screen;
        UiSettings settings;
        settings.systemDirectory = system.root;
        UiContext ui(screen, std::move(settings));
        std::vector<uint16_t> keys = typed(file);
        keys.push_back(key::enter);
        keys.push_back(key::enter);
        ScriptedKeys scripted(screen, keys);
        std::vector<uint8_t> defaults(areaRecordSize(kMinExportsLimit), 0);
        ImportMenuContext context{system.root, system.config, defaults};
        const std::optional<bool> changed = runMigrationItem(ui, context, label);
        std::string shown;
        for (size_t n = 0; n < scripted.waits(); ++n) shown += rowText(scripted.seen(n), 11);
        return std::pair{changed, shown};
    };
    // No value means the label is not an import item handled here, which differs from false, an
    // import that failed.
    EXPECT_FALSE(run("Import Areas.BBS", "").first.has_value());
    const auto [changed, shown] = run("Import crashmail prefs", "my.prefs");
    ASSERT_EQ(changed, std::optional<bool>(true)) << shown;
    // The line not taken is BANNED, which the report must quote.
    EXPECT_TRUE(has(shown, "1 areas, 1 nodes imported; 1 lines not taken")) << shown;
    EXPECT_EQ(system.config.akaList[0].address, (FtnAddress{2, 280, 5, 0}));
    EXPECT_EQ(system.config.akaList[1].address, (FtnAddress{2, 280, 6, 1}));
    const auto nodes = records<NodeRecord>(readFile(system.path("tolvo.nod")), kNodeRecordSize);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].archiver, 5);  // ARJ
    const auto areas = records<AreaRecord>(readFile(system.path("tolvo.ar")), areaRecordSize(kMinExportsLimit));
    ASSERT_EQ(areas.size(), 1u);
    // The area names 2:280/6.1, the second AKA line, so its origin is index 1 in akaList.
    EXPECT_EQ(+areas[0].originAka, 1);
    EXPECT_TRUE(has(readFile(system.path("tolvo-import.txt")), "BANNED 2:280/3"));
    // Nothing is written from a file that is not there.
    const std::string before = readFile(system.path("tolvo.ar"));
    EXPECT_EQ(run("Import fidoconfig", "none.cfg").first, std::optional<bool>(false));
    EXPECT_EQ(readFile(system.path("tolvo.ar")), before);
}

}  // namespace
