// An import from another tosser killed at any counted file operation leaves the configuration files all old or
// all new once the next program has started, and run again it gives the same files: nothing lost or doubled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/directory.h"
#include "stored_records.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

constexpr const char* kFiles[] = {"tolvo.cfg", "tolvo.ar", "tolvo.nod"};

class FaultPlan {
public:
    explicit FaultPlan(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultPlan() { unsetenv("TOLVO_FAULT"); }
};

std::map<std::string, std::string> filesOf(const TestSystem& system) {
    std::map<std::string, std::string> files;
    for (const char* name : kFiles) files[name] = readFile(system.path(name));
    return files;
}

void writeFiles(const TestSystem& system, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) std::ofstream(system.path(name), std::ios::binary) << bytes;
}

bool isWorkFile(std::string_view name) {
    return name.find(".new") != std::string_view::npos || name.find(".tmp") != std::string_view::npos ||
           name.find(".replace") != std::string_view::npos;
}
// The report is no configuration file: the temporary of one killed while written goes with the next import.
bool isConfigWorkFile(std::string_view name) { return isWorkFile(name) && !name.starts_with("tolvo-import.txt"); }

TEST(MigrationKill, KilledAtAnyOperationTheFilesAreOldOrNewAndARerunGivesTheNewOnes) {
    TempDir dir;
    TestSystem system(dir.path() + "/");
    system.config.maxExports = kMinExportsLimit;
    system.writeConfig();
    ASSERT_TRUE(writeAreaFile(system, {{.tag = "KEPT.ECHO", .board = 3}}));
    ASSERT_TRUE(writeNodeFile(system, {sampleNode({2, 5020, 5, 0}, "OLD")}));
    const std::string prefs = system.path("cm.prefs");
    std::ofstream(prefs) << "AKA 2:5020/1\nNODE 2:5020/999 \"ZIP\" \"PKTPW\"\nNODE 2:5020/5 \"\" \"NEWPW\"\n"
                            "AREA \"TEST.ECHO\" 2:5020/1 JAM \""
                         << system.path("msg/TEST")
                         << "\"\nEXPORT 2:5020/999\nAREA \"KEPT.ECHO\" 2:5020/1\nEXPORT 2:5020/5\n";
    const auto oldFiles = filesOf(system);
    ASSERT_EQ(runProgram(system, "TolconfW64", {"--import-crashmail", prefs}).exitCode, 0);
    const auto newFiles = filesOf(system);
    for (const char* name : kFiles) ASSERT_NE(oldFiles.at(name), newFiles.at(name)) << name;
    // Run again over its own result it changes nothing: areas and nodes are replaced, never doubled.
    ASSERT_EQ(runProgram(system, "TolconfW64", {"--import-crashmail", prefs}).exitCode, 0);
    EXPECT_TRUE(filesOf(system) == newFiles);
    EXPECT_EQ(records<AreaRecord>(newFiles.at("tolvo.ar"), areaRecordSize(kMinExportsLimit)).size(), 2u);
    EXPECT_EQ(records<NodeRecord>(newFiles.at("tolvo.nod"), kNodeRecordSize).size(), 2u);

    for (int n = 1; n < 100; ++n) {
        writeFiles(system, oldFiles);
        ProgramResult r;
        {
            FaultPlan plan("kill:" + std::to_string(n));
            r = runProgram(system, "TolconfW64", {"--import-crashmail", prefs});
        }
        // The next program settles a stopped change.
        ASSERT_EQ(runProgram(system, "TolconfW64", {"--dump", dir.file("after.toml")}).exitCode, 0);
        const auto files = filesOf(system);
        EXPECT_TRUE(files == oldFiles || files == newFiles) << "kill:" << n << " left a mixed set\n" << r.output;
        EXPECT_EQ(listDirectory(dir.path(), isConfigWorkFile), std::vector<std::string>{}) << "kill:" << n;
        ASSERT_EQ(runProgram(system, "TolconfW64", {"--import-crashmail", prefs}).exitCode, 0);
        EXPECT_TRUE(filesOf(system) == newFiles) << "kill:" << n << ": a rerun gave other files";
        EXPECT_EQ(listDirectory(dir.path(), isWorkFile), std::vector<std::string>{}) << "kill:" << n;
        if (r.exitCode == 0) {
            EXPECT_GT(n, 3);
            return;
        }
    }
    ADD_FAILURE() << "the import never ran to its end";
}

}  // namespace
