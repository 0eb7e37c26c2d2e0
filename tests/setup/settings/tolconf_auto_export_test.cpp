// TolconfW64 on a tmux terminal writes the AutoExport files at its end, saved or not, and says what it could not
// write (then it ends with exit code 1).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/toss_samples.h"
#include "tolconf_fixture.h"

namespace {

class TolconfAutoExport : public TolconfTest {};

TEST_F(TolconfAutoExport, TheAreaFilesAreWrittenAtEveryEnd) {
    TestSystem system(systemDir());
    system.config.maxExports = 64;
    system.setDirectory(system.config.aeAreasBbsPath, "export");
    system.writeConfig();
    // Before there are areas: the files without them, and no tolvo.ar made.
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_NE(dir.read("export/areas.bbs").find("; Created by"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.ar")));

    ASSERT_TRUE(writeAreaFile(system, {{.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo({2, 280, 1, 0})}}}));
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_NE(dir.read("export/areas.bbs").find("010 HUDSON.ECHO"), std::string::npos) << dir.read("export/areas.bbs");

    std::strcpy(system.config.aeNntpGroupsFile, "no/such/dir/groups");
    system.writeConfig();
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Can't open the NNTP groups file for output"));
    keys({"Enter"});
    ASSERT_TRUE(shows("AutoExport could not write every area file."));
    ASSERT_TRUE(shows("EXIT=1"));
}

}  // namespace
