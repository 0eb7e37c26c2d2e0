// An import from another tosser killed at any counted file operation leaves the configuration files all old or
// all new once the next program has started, and run again it gives the same files: nothing lost or doubled.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/directory.h"
#include "platform/process.h"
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

class MigrationKill : public ::testing::Test {
protected:
    void SetUp() override {
        system.config.maxExports = kMinExportsLimit;
        system.writeConfig();
        ASSERT_TRUE(writeAreaFile(system, {{.tag = "KEPT.ECHO", .board = 3}}));
        ASSERT_TRUE(writeNodeFile(system, {sampleNode({2, 5020, 5, 0}, "OLD")}));
        std::ofstream(prefs) << "AKA 2:5020/1\nNODE 2:5020/999 \"ZIP\" \"PKTPW\"\nNODE 2:5020/5 \"\" \"NEWPW\"\n"
                                "AREA \"TEST.ECHO\" 2:5020/1 JAM \""
                             << system.path("msg/TEST")
                             << "\"\nEXPORT 2:5020/999\nAREA \"KEPT.ECHO\" 2:5020/1\nEXPORT 2:5020/5\n";
        oldFiles = filesOf(system);
        ASSERT_EQ(runImport().exitCode, 0);
        newFiles = filesOf(system);
        for (const char* name : kFiles) ASSERT_NE(oldFiles.at(name), newFiles.at(name)) << name;
    }
    ProgramResult runImport() { return runProgram(system, "TolconfW64", {"--import-crashmail", prefs}); }
    // After a stopped import and the next program's start: all old or all new, and a rerun gives the new files.
    void expectOneSetAndARerun(const std::string& what, const ProgramResult& stopped) {
        ASSERT_EQ(runProgram(system, "TolconfW64", {"--dump", dir.file("after.toml")}).exitCode, 0);
        const auto files = filesOf(system);
        EXPECT_TRUE(files == oldFiles || files == newFiles) << what << " left a mixed set\n" << stopped.output;
        EXPECT_EQ(listDirectory(dir.path(), isConfigWorkFile), std::vector<std::string>{}) << what;
        ASSERT_EQ(runImport().exitCode, 0);
        EXPECT_TRUE(filesOf(system) == newFiles) << what << ": a rerun gave other files";
        EXPECT_EQ(listDirectory(dir.path(), isWorkFile), std::vector<std::string>{}) << what;
    }

    TempDir dir;
    TestSystem system{dir.path() + "/"};
    std::string prefs = system.path("cm.prefs");
    std::map<std::string, std::string> oldFiles, newFiles;
};

TEST_F(MigrationKill, KilledAtAnyOperationTheFilesAreOldOrNewAndARerunGivesTheNewOnes) {
    // Run again over its own result it changes nothing: areas and nodes are replaced, never doubled.
    ASSERT_EQ(runImport().exitCode, 0);
    EXPECT_TRUE(filesOf(system) == newFiles);
    EXPECT_EQ(records<AreaRecord>(newFiles.at("tolvo.ar"), areaRecordSize(kMinExportsLimit)).size(), 2u);
    EXPECT_EQ(records<NodeRecord>(newFiles.at("tolvo.nod"), kNodeRecordSize).size(), 2u);
    for (int n = 1; n < 100; ++n) {
        writeFiles(system, oldFiles);
        ProgramResult r;
        {
            FaultPlan plan("kill:" + std::to_string(n));
            r = runImport();
        }
        expectOneSetAndARerun("kill:" + std::to_string(n), r);
        if (r.exitCode == 0) {
            EXPECT_GT(n, 3);
            return;
        }
    }
    ADD_FAILURE() << "the import never ran to its end";
}

// Kills at moments of the clock instead: inside a write, between a write and its sync.
TEST_F(MigrationKill, TimedKillsLeaveTheFilesOldOrNew) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runImport().exitCode, 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 random(4711);
    std::uniform_int_distribution<long> delay(0, whole.count() + 1000);
    int kills = 0;
    for (int round = 0; round < 20; ++round) {
        writeFiles(system, oldFiles);
        setenv("TOLVO", system.root.c_str(), 1);
        const StartedProgram run = startProgram(
            {"sh", "-c", "exec \"$0\" --import-crashmail \"$1\" >/dev/null 2>&1", programPath("TolconfW64"), prefs});
        unsetenv("TOLVO");
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(run.pid, SIGKILL);
        if (waitProgram(run).status == 128 + SIGKILL) ++kills;
        expectOneSetAndARerun("round " + std::to_string(round), {});
    }
    RecordProperty("kills", kills);
}

}  // namespace
