// A load that fails or is killed anywhere (at any counted file operation, or at a random moment) leaves the
// configuration files as one set: once the next program has started, they are all old or all new, never a
// mixture, no work file of the change is left, and the MSGID serial has not gone back.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "config/config_record.h"
#include "config/records/record_file_header.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "text_config_fixture.h"

namespace {

// The plan lives in the environment, which a program started meanwhile inherits. It lasts as long
// as the object, so the object's scope decides which runs meet the fault.
class FaultPlan {
public:
    explicit FaultPlan(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultPlan() { unsetenv("TOLVO_FAULT"); }
};

uint32_t serialIn(const std::string& cfg) {
    uint32_t serial = 0;
    if (cfg.size() >= offsetof(ConfigRecord, lastMsgIdSerial) + sizeof serial)
        std::memcpy(&serial, cfg.data() + offsetof(ConfigRecord, lastMsgIdSerial), sizeof serial);
    return serial;
}

// Names a change of the files may leave behind: new files, markers and temporaries.
bool isWorkFile(std::string_view name) {
    return name.find(".new") != std::string_view::npos || name.find(".tmp") != std::string_view::npos ||
           name.find(".replace") != std::string_view::npos;
}

class LoadFailure : public TextConfigTest {
protected:
    void SetUp() override {
        writeEverySetting(system);
        // Something new in each of the five files, from a text of an earlier day: its serial is behind the
        // stored one and its creation stamp another.
        std::string text = dump();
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
        oldSerial = serialIn(readFile(system.path("tolvo.cfg")));
        ASSERT_NE(oldSerial, 0u);
        text = std::regex_replace(text, std::regex("last_msgid_serial = \\d+"),
                                  "last_msgid_serial = " + std::to_string(oldSerial - 1000));
        text = std::regex_replace(text, std::regex("creation_stamp = \\d+"), "creation_stamp = 1");
        dir.write("changed.toml", text);
        oldFiles = configFiles(system.root);
        // The new set as a load over the old one makes it.
        writeFiles(other.root, oldFiles);
        const ProgramResult load = tolconf(other, {"--load", dir.file("changed.toml")});
        ASSERT_EQ(load.exitCode, 0) << load.output;
        newFiles = configFiles(other.root);
        for (const char* name : kConfigFileNames) ASSERT_TRUE(oldFiles[name] != newFiles[name]) << name;
        ASSERT_EQ(serialIn(newFiles["tolvo.cfg"]), oldSerial);
    }

    static void writeFiles(const std::string& root, const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) std::ofstream(root + name, std::ios::binary) << bytes;
    }
    void restoreOldFiles() { writeFiles(system.root, oldFiles); }

    std::vector<std::string> workFiles() const { return listDirectory(dir.path(), isWorkFile); }

    // The next program to start, by turns each of the three; none of them changes the files itself but for the
    // time TolvoW64 saves its node table.
    ProgramResult startNext(int turn) {
        switch (turn % 3) {
            case 0: return tolconf(system, {"--dump", otherDir.file("after.toml")});
            case 1: return runProgram(system, "TolkitW64", {"Stat"});
            default: return runProgram(system, "TolvoW64", {"Import"});
        }
    }

    // TolvoW64 saves the node table at the end of every command: the time of that save in tolvo.nod's header is
    // the one change of the next start's own.
    static std::map<std::string, std::string> withoutNodeSaveTime(std::map<std::string, std::string> files) {
        std::string& nodes = files["tolvo.nod"];
        constexpr size_t kUpdateTime = offsetof(RecordFileHeader, updateTime);
        if (nodes.size() >= kUpdateTime + sizeof(uint32_t)) nodes.replace(kUpdateTime, sizeof(uint32_t), 4, '\0');
        return files;
    }

    // After a stopped load and the next start: all old or all new, no work files, the serial kept.
    void expectOneSet(const std::string& what, const ProgramResult& load) {
        const auto files = configFiles(system.root);
        const auto seen = withoutNodeSaveTime(files);
        EXPECT_TRUE(seen == withoutNodeSaveTime(oldFiles) || seen == withoutNodeSaveTime(newFiles))
            << what << ": a mixed set\n"
            << load.output;
        EXPECT_EQ(workFiles(), std::vector<std::string>{}) << what;
        EXPECT_EQ(serialIn(files.at("tolvo.cfg")), oldSerial) << what;
    }

    // Runs the load with the plan at operation 1, 2, ... until one run meets no fault.
    void everyOperation(const std::string& kind, int failedExit) {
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
            if (r.exitCode == 0) {
                EXPECT_TRUE(files == newFiles) << kind << ":" << n;
                EXPECT_EQ(workFiles(), std::vector<std::string>{}) << kind << ":" << n;
                EXPECT_GT(n, 5) << "the load makes one operation per file at least";
                return;
            }
            EXPECT_EQ(r.exitCode, failedExit) << kind << ":" << n << "\n" << r.output;
            const ProgramResult next = startNext(n);
            EXPECT_NE(next.exitCode, 128 + SIGKILL) << next.output;
            expectOneSet(kind + ":" + std::to_string(n), r);
        }
        ADD_FAILURE() << "the load never ran to its end";
    }

    std::map<std::string, std::string> oldFiles, newFiles;
    uint32_t oldSerial = 0;
};

TEST_F(LoadFailure, AFailedOperationLeavesOneSet) { everyOperation("fail", 1); }

TEST_F(LoadFailure, AKilledLoadLeavesOneSet) { everyOperation("kill", 128 + SIGKILL); }

TEST_F(LoadFailure, TheNextProgramsLeaveTheFilesAlone) {
    for (int turn = 0; turn < 3; ++turn) {
        const ProgramResult r = startNext(turn);
        EXPECT_NE(r.exitCode, 128 + SIGKILL) << r.output;
        EXPECT_TRUE(withoutNodeSaveTime(configFiles(system.root)) == withoutNodeSaveTime(oldFiles)) << turn << "\n"
                                                                                                    << r.output;
    }
}

// The completion is a change of its own: killed anywhere, the start after it completes it.
TEST_F(LoadFailure, ACompletionKilledAnywhereIsFinishedByTheNextStart) {
    const auto isChangeFile = [](std::string_view name) {
        return isWorkFile(name) ||
               std::find(std::begin(kConfigFileNames), std::end(kConfigFileNames), name) != std::end(kConfigFileNames);
    };
    // A load killed after its marker, with renames still to do.
    std::map<std::string, std::string> stopped;
    for (int n = 1; n < 200 && stopped.empty(); ++n) {
        restoreOldFiles();
        FaultPlan plan("kill:" + std::to_string(n));
        ASSERT_EQ(tolconf(system, {"--load", dir.file("changed.toml")}).exitCode, 128 + SIGKILL);
        if (readFile(system.path("tolvo.cfg.replace")).empty() || readFile(system.path("tolvo.ar.new")).empty())
            continue;
        for (const std::string& name : listDirectory(dir.path(), isChangeFile))
            stopped[name] = readFile(dir.file(name));
    }
    ASSERT_FALSE(stopped.empty()) << "no kill left the marker with renames to do";
    for (int m = 1; m < 100; ++m) {
        for (const std::string& name : listDirectory(dir.path(), isChangeFile)) ::unlink(dir.file(name).c_str());
        writeFiles(system.root, stopped);
        ProgramResult r;
        {
            FaultPlan plan("kill:" + std::to_string(m));
            r = startNext(m);
        }
        const ProgramResult next = startNext(m + 1);
        EXPECT_NE(next.exitCode, 128 + SIGKILL) << next.output;
        expectOneSet("completion killed at " + std::to_string(m), r);
        EXPECT_TRUE(withoutNodeSaveTime(configFiles(system.root)) == withoutNodeSaveTime(newFiles))
            << m << ": the marker was there";
        if (r.exitCode != 128 + SIGKILL) return;
    }
    ADD_FAILURE() << "the completion never ran to its end";
}

TEST_F(LoadFailure, AChangeThatCannotBeCompletedStopsEachProgram) {
    dir.write("tolvo.cfg.replace", "replace tolvo.cfg\nreplace tolvo.ar\n");
    dir.write("tolvo.cfg.new", newFiles["tolvo.cfg"]);
    dir.write("tolvo.ar.new", newFiles["tolvo.ar"]);
    // A directory in the way of a rename.
    ASSERT_EQ(::unlink(system.path("tolvo.ar").c_str()), 0);
    ASSERT_EQ(::mkdir(system.path("tolvo.ar").c_str(), 0755), 0);
    dir.write("tolvo.ar/in-the-way", "x");
    for (int turn = 0; turn < 3; ++turn) {
        const ProgramResult r = startNext(turn);
        EXPECT_EQ(r.exitCode, 1) << turn << "\n" << r.output;
        EXPECT_NE(r.output.find("Can't complete the interrupted change of the configuration files"), std::string::npos)
            << r.output;
    }
    ASSERT_EQ(::unlink(system.path("tolvo.ar/in-the-way").c_str()), 0);
    ASSERT_EQ(::rmdir(system.path("tolvo.ar").c_str()), 0);
    startNext(0);
    const auto files = configFiles(system.root);
    EXPECT_EQ(files.at("tolvo.cfg"), newFiles["tolvo.cfg"]);
    EXPECT_EQ(files.at("tolvo.ar"), newFiles["tolvo.ar"]);
    EXPECT_EQ(workFiles(), std::vector<std::string>{});
}

TEST_F(LoadFailure, AMarkerTouchesOnlyTheConfigurationFiles) {
    dir.write("tolvo.cfg.replace", "replace tolvo.log\nremove kept.txt\nremove ../kept.txt\nremove tolvo.pck\n");
    dir.write("tolvo.log.new", "not ours to rename");
    dir.write("kept.txt", "not ours to remove");
    startNext(1);
    EXPECT_EQ(dir.read("kept.txt"), "not ours to remove");
    EXPECT_EQ(dir.read("tolvo.log.new"), "not ours to rename");
    EXPECT_EQ(readFile(system.path("tolvo.cfg.replace")), "");
    EXPECT_EQ(readFile(system.path("tolvo.pck")), "") << "the one line that names a file of the set";
}

// A marker that is empty or names nothing of the set is damage, not an empty change: every program refuses to start
// and the new files it may stand for stay for the sysop.
TEST_F(LoadFailure, ADamagedMarkerStopsTheProgramsAndRemovesNothing) {
    for (const char* text : {"", "replace tolvo.log\n"}) {
        SCOPED_TRACE(text);
        dir.write("tolvo.cfg.replace", text);
        dir.write("tolvo.ar.new", "the only copy of the new areas");
        for (int turn = 0; turn < 3; ++turn) {
            const ProgramResult next = startNext(turn);
            EXPECT_EQ(next.exitCode, 1) << next.output;
            EXPECT_NE(next.output.find("cannot be read or names no file"), std::string::npos) << next.output;
        }
        EXPECT_EQ(dir.read("tolvo.ar.new"), "the only copy of the new areas");
        EXPECT_TRUE(std::filesystem::exists(dir.file("tolvo.cfg.replace")));
        std::filesystem::remove(dir.file("tolvo.cfg.replace"));
        std::filesystem::remove(dir.file("tolvo.ar.new"));
    }
}

// Kills at random moments instead of counted operations: inside a write, between a write and its sync.
class LoadTimedKill : public LoadFailure, public ::testing::WithParamInterface<unsigned> {
protected:
    // Starts the load and kills it after the delay; its exit code (128 + 9 when the kill came first).
    int loadKilledAfter(std::chrono::microseconds delay) {
        setenv("TOLVO", system.root.c_str(), 1);
        const StartedProgram run = startProgram({"sh", "-c", "exec \"$0\" --load \"$1\" >>\"$2\" 2>&1", TOLCONF_PROGRAM,
                                                 dir.file("changed.toml"), dir.file("runs.log")});
        unsetenv("TOLVO");
        EXPECT_TRUE(run.running());
        std::this_thread::sleep_for(delay);
        ::kill(run.pid, SIGKILL);
        return waitProgram(run).status;
    }
};

TEST_P(LoadTimedKill, KilledAnywhereTheSetIsOldOrNew) {
    unsigned seed = GetParam();
    if (const char* other = std::getenv("TOLVO_CRASH_SEED"))
        seed = static_cast<unsigned>(std::strtoul(other, nullptr, 10));
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The delays spread over one whole load as this machine runs it.
    restoreOldFiles();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(tolconf(system, {"--load", dir.file("changed.toml")}).exitCode, 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, whole.count() + 1000);
    int kills = 0, leftHalfDone = 0;
    for (int round = 0; round < 40; ++round) {
        restoreOldFiles();
        if (loadKilledAfter(std::chrono::microseconds(delay(random))) == 128 + SIGKILL) ++kills;
        if (!workFiles().empty()) ++leftHalfDone;
        const ProgramResult next = startNext(round);
        EXPECT_NE(next.exitCode, 128 + SIGKILL) << next.output;
        expectOneSet("round " + std::to_string(round), {});
    }
    EXPECT_GE(kills, 1);
    RecordProperty("kills", kills);
    RecordProperty("left_half_done", leftHalfDone);
    if (::testing::Test::HasFailure()) ADD_FAILURE() << readFile(dir.file("runs.log"));
}

// More seeds by hand: TOLVO_CRASH_SEED=N.
INSTANTIATE_TEST_SUITE_P(Seeds, LoadTimedKill, ::testing::Values(7u, 1009u, 4242u));

}  // namespace
