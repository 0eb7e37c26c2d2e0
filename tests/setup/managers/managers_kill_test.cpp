// The managers' saves held to the crash rule: killed at every counted file operation, the next
// program's start (which settles a stopped change of the configuration files) finds each file old
// or new as a whole, and never a node gone from tolvo.nod while export lists still name it.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "config/config_set_change.h"
#include "managers_fixture.h"
#include "platform/fault_hook.h"
#include "scripted_keys.h"
#include "setup/area_manager/area_manager.h"
#include "setup/node_manager/node_manager.h"
#include "setup/settings/setup_files.h"

namespace {

constexpr char kChildDir[] = "TOLVO_TEST_MANAGERS_DIR";

// Run in a process of its own by the sweep below: the area "B" deleted in the Area Manager, then the
// node 2:5020/2 deleted in the Node Manager and the node list saved.
TEST(ManagersKillChild, DISABLED_DeleteAnAreaAndANode) {
    const char* root = std::getenv(kChildDir);
    ASSERT_NE(root, nullptr);
    TestSystem system(root);
    system.config = system.storedConfig();
    Screen screen;
    UiSettings settings;
    settings.akas = std::span<const AkaEntry>(system.config.akaList, kAkaCount);
    UiContext ui(screen, settings);
    AreaDefaults defaults;
    {
        ScriptedKeys keys(screen, {key::right, key::del, 'y', key::esc});
        runAreaManager(ui, AreaManagerSetup{system.config, defaults.bytes, root, kMinExportsLimit});
    }
    ScriptedKeys keys(screen, {key::right, key::del, 'y', key::esc, 'y'});
    EXPECT_TRUE(runNodeManager(ui, NodeManagerSetup{system.config, root, kMinExportsLimit}));
}

class ManagersKill : public ManagersTest {
protected:
    // The child test in a new process, killed at operation n (0: not at all); its exit code or 128 + signal.
    int runChild(int n) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv(kChildDir, systemDir().c_str(), 1);
            if (n > 0) setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
            execl("/proc/self/exe", "test", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=ManagersKillChild.DISABLED_DeleteAnAreaAndANode", "--gtest_brief=1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void writeStart() {
        std::filesystem::remove(system.path("tolvo.ar"));
        std::filesystem::remove(system.path("tolvo.nod"));
        writeNodes({addr(2, 5020, 1), addr(2, 5020, 2)});
        writeAreas({{"A", 0, "", {addr(2, 5020, 1), addr(2, 5020, 2)}},
                    {"B", 0, "", {addr(2, 5020, 2)}},
                    {"C", 0, "", {addr(2, 5020, 2)}}});
    }
};

TEST_F(ManagersKill, KilledAnywhereTheFilesAreOldOrNewAndANodeNeverOutlivesItsLinks) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    bool finished = false;
    int kills = 0;
    for (int n = 1; n < 200 && !finished; ++n) {
        writeStart();
        const int code = runChild(n);
        finished = code == 0;
        if (!finished) {
            ASSERT_EQ(code, 128 + SIGKILL) << "at " << n;
            ++kills;
        }
        // What the next program does first, under the lock.
        ASSERT_NE(recoverConfigSetChange(systemDir()).status, ConfigSetRecovery::failed) << n;
        EXPECT_FALSE(configSetChangeLeft(systemDir())) << n;
        const auto areas = readAreas();
        const auto nodes = readNodes();
        ASSERT_TRUE(areas.size() == 3 || areas.size() == 2) << n;
        ASSERT_TRUE(nodes.size() == 2 || nodes.size() == 1) << n;
        bool linked = false;
        for (const auto& area : areas)
            for (const FtnAddress& e : area.exports) linked |= e == addr(2, 5020, 2);
        if (nodes.size() == 1) {
            EXPECT_FALSE(linked) << n << ": the node went, its export entries stayed";
        }
        if (areas.size() == 3) {
            EXPECT_EQ(areas[1].tag, "B") << n;
        }
        EXPECT_EQ(areas.front().tag, "A") << n;
        if (finished) {
            EXPECT_EQ(areas.size(), 2u);
            EXPECT_EQ(nodes.size(), 1u);
            EXPECT_FALSE(linked);
        }
    }
    EXPECT_TRUE(finished) << "the saves never ran to their end";
    EXPECT_GE(kills, 8) << "two whole-file changes count more operations than that";
    std::printf("killed at %d operations\n", kills);
}

}  // namespace
