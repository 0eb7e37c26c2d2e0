// Two loads of configurations with different message base directories (so different program locks) and a toss,
// all started while the first load holds the lock, the first killed at chosen moments of its change: whoever
// gets a lock next must not settle or write beside a change that another holds the lock for, so that at the end
// tolvo.cfg, tolvo.ar and tolvo.nod are all of one load.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "config/config_set_change.h"
#include "platform/directory.h"
#include "support/held_program.h"
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class LoadLockKill : public TextConfigTest {
protected:
    void SetUp() override {
        system.config.activeTimeOut = 30;
        writeEverySetting(system);
        const std::string base = dump();
        for (const char* tag : {"B", "C"}) {
            std::string text = base;
            const std::string dirName = std::string("msgbase") + tag;
            std::filesystem::create_directory(system.path(dirName));
            const std::pair<std::string, std::string> changes[] = {
                {"sysop_name = 'Test Sysop'", std::string("sysop_name = 'Sysop ") + tag + "'"},
                {"comment = 'A JAM area'", std::string("comment = 'Area ") + tag + "'"},
                {"sysop_name = 'Node Sysop'", std::string("sysop_name = 'Node ") + tag + "'"}};
            for (const auto& [from, to] : changes) {
                ASSERT_NE(text.find(from), std::string::npos) << from;
                text.replace(text.find(from), from.size(), to);
            }
            // Another message base directory: another program lock.
            const std::string key = "message_base = '";
            const size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos);
            const size_t value = at + key.size();
            text.replace(value, text.find('\'', value) - value, system.path(dirName));
            dir.write(std::string("load") + tag + ".toml", text);
        }
        oldFiles = configFiles(system.root);
    }

    void restoreOldFiles() {
        for (const auto& [name, bytes] : oldFiles) dir.write(name, bytes);
        for (const std::string& name : listDirectory(dir.path(), [](std::string_view n) {
                 return n.find(".new") != std::string_view::npos || n.find(".replace") != std::string_view::npos;
             }))
            std::filesystem::remove(system.path(name));
    }

    // The load whose tags all three files carry, or "mixed".
    std::string loadOfFiles() {
        std::set<std::string> seen;
        const struct {
            const char* file;
            const char* prefix;
        } tags[] = {{"tolvo.cfg", "Sysop "}, {"tolvo.ar", "Area "}, {"tolvo.nod", "Node "}};
        for (const auto& t : tags) {
            const std::string bytes = readFile(system.path(t.file));
            std::string found = "old";
            for (const char* tag : {"B", "C"})
                if (has(bytes, std::string(t.prefix) + tag)) found = tag;
            seen.insert(found);
        }
        return seen.size() == 1 ? *seen.begin() : "mixed";
    }

    std::map<std::string, std::string> oldFiles;
};

TEST_F(LoadLockKill, TwoLoadsAndATossLeaveTheFilesOfOneLoad) {
    // Stops of the first load: at its first .new file, among them, at the marker, after it, among the renames.
    for (int stop : {4, 10, 19, 22, 25}) {
        SCOPED_TRACE("stop:" + std::to_string(stop));
        restoreOldFiles();
        ProgramResult second, toss;
        {
            HeldProgram first(system, "TolconfW64", {"--load", dir.file("loadB.toml")}, stop);
            ASSERT_TRUE(first.held());
            std::thread tossing([&] { toss = runProgram(system, "TolvoW64", {"Toss"}); });
            std::thread loading([&] { second = tolconf(system, {"--load", dir.file("loadC.toml")}); });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(first.pid(), SIGKILL);
            const ProgramResult killed = first.finish();
            EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;
            tossing.join();
            loading.join();
        }
        EXPECT_EQ(second.exitCode, 0) << second.output;
        EXPECT_NE(toss.exitCode, 128 + SIGKILL) << toss.output;
        // The next start settles what is left; the second load's set stands.
        const ProgramResult next = tolconf(system, {"--dump", dir.file("after.toml")});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        EXPECT_EQ(loadOfFiles(), "C");
        EXPECT_FALSE(configSetChangeLeft(system.root));
    }
}

// The first load ends while a toss waits on the lock it let go; a second load, started after it, holds the new
// directory's lock with its work files out when the toss gets the old one. The second is let go on or killed there.
TEST_F(LoadLockKill, ATossThatWaitedOnTheOldLockLeavesASecondLoadAlone) {
    const struct {
        int stop;
        bool kill;
    } cases[] = {{10, false}, {10, true}, {25, true}};  // work files out; renaming after its marker
    for (const auto& c : cases) {
        SCOPED_TRACE("stop:" + std::to_string(c.stop) + (c.kill ? " killed" : " let go on"));
        restoreOldFiles();
        ProgramResult toss, second;
        {
            auto first = std::make_unique<HeldProgram>(system, "TolconfW64",
                                                       std::vector<std::string>{"--load", dir.file("loadB.toml")}, 1);
            ASSERT_TRUE(first->held());
            std::thread tossing([&] { toss = runProgram(system, "TolvoW64", {"Toss"}); });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(first->finish().exitCode, 0);
            first.reset();
            {
                HeldProgram held(system, "TolconfW64", {"--load", dir.file("loadC.toml")}, c.stop);
                ASSERT_TRUE(held.held());
                // The toss tries the old lock again within a second.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                if (c.kill) kill(held.pid(), SIGKILL);
                second = held.finish();
            }
            tossing.join();
        }
        EXPECT_EQ(second.exitCode, c.kill ? 128 + SIGKILL : 0) << second.output;
        EXPECT_NE(toss.exitCode, 128 + SIGKILL) << toss.output;
        const ProgramResult next = tolconf(system, {"--dump", dir.file("after.toml")});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        const std::string load = loadOfFiles();
        EXPECT_TRUE(load == "C" || (c.kill && load == "B")) << load;
        EXPECT_FALSE(configSetChangeLeft(system.root));
    }
}

}  // namespace
