// A load that fails or is killed at any file operation leaves every configuration file whole: the
// old one or the new one, never a mixture.
#include <cstdlib>
#include <fstream>

#include "text_config_fixture.h"

namespace {

// The plan lives in the environment, which a program started meanwhile inherits. It lasts as long
// as the object, so the object's scope decides which runs meet the fault.
class FaultPlan {
public:
    explicit FaultPlan(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultPlan() { unsetenv("TOLVO_FAULT"); }
};

class LoadFailure : public TextConfigTest {
protected:
    void SetUp() override {
        writeEverySetting(system);
        // Something new in each of the five files.
        std::string text = dump();
        // Each pair changes a value kept in a different file. The find below takes the first
        // match, and it is checked first because replace() throws when given npos.
        const std::pair<std::string, std::string> changes[] = {
            {"sysop_name = 'Test Sysop'", "sysop_name = 'New Sysop'"},
            {"'2:280/* VIA 2:280/0'", "'2:281/* VIA 2:281/0'"},
            {"comment = 'A JAM area'", "comment = 'A changed area'"},
            {"origin_line = 'Default origin'", "origin_line = 'Changed origin'"},
            {"sysop_name = 'Node Sysop'", "sysop_name = 'Other Sysop'"}};
        for (const auto& [from, to] : changes) {
            ASSERT_NE(text.find(from), std::string::npos) << from;
            text.replace(text.find(from), from.size(), to);
        }
        dir.write("changed.toml", text);
        oldFiles = configFiles(system.root);
        // The changed text is loaded into other, so system keeps the old files while other
        // supplies the new ones to compare with. A file equal in both could not show whether it
        // had been replaced, hence the check on each name.
        ASSERT_EQ(tolconf(other, {"--load", dir.file("changed.toml")}).exitCode, 0);
        newFiles = configFiles(other.root);
        for (const char* name : kConfigFileNames) ASSERT_TRUE(oldFiles[name] != newFiles[name]) << name;
    }

    void restoreOldFiles() {
        for (const auto& [name, bytes] : oldFiles) std::ofstream(system.path(name), std::ios::binary) << bytes;
    }

    // Runs the load with the plan at operation 1, 2, ... until one run meets no fault.
    void everyOperation(const std::string& kind, int failedExit) {
        // If a load made 12 operations, runs 1 to 12 would each meet the fault and run 13 would
        // end with exit code 0. Each run starts from the old files again, so a file replaced by an
        // earlier run cannot hide a failure.
        for (int n = 1; n < 200; ++n) {
            restoreOldFiles();
            ProgramResult r;
            {
                FaultPlan plan(kind + ":" + std::to_string(n));
                r = tolconf(system, {"--load", dir.file("changed.toml")});
            }
            const auto files = configFiles(system.root);
            for (const char* name : kConfigFileNames)
                EXPECT_TRUE(files.at(name) == oldFiles[name] || files.at(name) == newFiles[name])
                    << kind << ":" << n << " left " << name << " neither old nor new\n"
                    << r.output;
            // Exit code 0 means that n lies beyond the last operation, so now all files must be
            // the new ones and not just each one whole.
            if (r.exitCode == 0) {
                EXPECT_TRUE(files == newFiles) << kind << ":" << n;
                EXPECT_GT(n, 5) << "the load makes one operation per file at least";
                return;
            }
            EXPECT_EQ(r.exitCode, failedExit) << kind << ":" << n << "\n" << r.output;
        }
        // Reached only when all 199 runs failed; without it a load that never succeeds would pass.
        ADD_FAILURE() << "the load never ran to its end";
    }

    std::map<std::string, std::string> oldFiles, newFiles;
};

TEST_F(LoadFailure, AFailedOperationLeavesEachFileWhole) { everyOperation("fail", 1); }

// A program ended by signal 9, SIGKILL, is reported as 128 + 9 = 137, and no cleanup code of its
// own can run.
TEST_F(LoadFailure, AKilledLoadLeavesEachFileWhole) { everyOperation("kill", 128 + 9); }

}  // namespace
