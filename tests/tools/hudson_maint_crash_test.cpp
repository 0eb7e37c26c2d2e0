// A Hudson Maint killed at each counted file operation, or meeting failing writes (a full disk), then run again:
// the base is the one a whole run leaves, never a mix, and a reader finds its index files whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hudson_raw_base.h"
#include "jam_raw_base.h"
#include "platform/fault_hook.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"
#include "tosser/timed_kill.h"

namespace {

const char* const kFiles[] = {"msghdr.bbs",  "msgidx.bbs",   "msgtoidx.bbs", "msgtxt.bbs",
                              "msginfo.bbs", "lastread.bbs", "users.bbs"};

using Snapshot = std::map<std::string, std::string>;

// The texts of the messages not deleted, in no particular order.
std::multiset<std::string> liveTexts(const RawHudson& raw) {
    std::multiset<std::string> texts;
    for (const HudsonHeader& h : raw.headers)
        if (!(h.msgAttr & kHudsonDeleted)) texts.insert(rawText(raw, h));
    return texts;
}

class HudsonMaintCrashTest : public ::testing::Test {
protected:
    HudsonMaintCrashTest() : system(dir.path()) {}

    void SetUp() override {
        if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
        system.config.maxExports = 64;
        system.config.autoRenumber = 32000;
        system.config.recoveryBoard = 20;
        system.writeConfig();
        AreaSetup one{.tag = "HUD.ONE", .board = 10};
        one.maxMsgs = 3;
        ASSERT_TRUE(writeAreaFile(system, {one, {.tag = "HUD.TWO", .board = 11}, {.tag = "HUD.REC", .board = 20}}));
    }

    // Twelve messages over three boards (one undefined), some deleted, long texts, two users' pointers.
    void writeOldBase() {
        std::vector<HudsonSample> messages;
        for (int n = 0; n < 12; ++n) {
            HudsonSample m;
            m.board = static_cast<uint8_t>(n % 4 == 3 ? 77 : 10 + n % 2);
            m.subject = n % 3 ? "Re: Topic" : "Topic";
            m.text = "Message " + std::to_string(n) + "\r" + std::string(100 + 90 * static_cast<size_t>(n), 't');
            m.attribute = n % 5 == 1 ? kHudsonDeleted : 0;
            m.date = hudsonDateDaysAgo(1);
            messages.push_back(m);
        }
        writeRawHudson(base(), messages);
        std::string lastread(800, '\0');
        lastread[9 * 2] = 7;
        lastread[400 + 10 * 2] = 11;
        writeFile(base() + "lastread.bbs", lastread);
        std::string users(2 * 158, '\0');
        users[130] = 5;
        users[158 + 130] = 12;
        writeFile(base() + "users.bbs", users);
    }

    std::string base() const { return system.path("msgbase/"); }
    Snapshot snapshot() const {
        Snapshot files;
        for (const char* name : kFiles) files[name] = readFile(base() + name);
        return files;
    }
    ProgramResult maint(const std::string& fault) {
        if (!fault.empty()) setenv("TOLVO_FAULT", fault.c_str(), 1);
        ProgramResult r = runProgram(system, "TolkitW64", args);
        unsetenv("TOLVO_FAULT");
        return r;
    }
    // Killed between its renames: the new msghdr.bbs is in place, the other files are still the old ones.
    bool killBetweenRenames() {
        for (int n = 1; n <= 200; ++n) {
            writeOldBase();
            if (maint("kill:" + std::to_string(n)).exitCode != 128 + SIGKILL) return false;
            if (std::filesystem::exists(base() + "msgmaint.jnl") && !std::filesystem::exists(base() + "msghdr.$$$"))
                return true;
        }
        return false;
    }
    // After the run that finishes: the finished base, nothing of the work left.
    void expectFinished(const Snapshot& finished) {
        EXPECT_TRUE(snapshot() == finished);
        EXPECT_EQ(rawHudsonFaults(readRawHudson(base())), "");
        for (const auto& entry : std::filesystem::directory_iterator(base())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".$$$") == std::string::npos && name != "msgmaint.jnl") << name;
        }
    }

    TempDir dir;
    TestSystem system;
    std::vector<std::string> args = {"Maint", "/D", "/C", "/N", "/P", "/H"};
};

// Delete and Move go through the same pass; each is finished by the same command run again.
TEST_F(HudsonMaintCrashTest, KilledAtEveryFileOperationThenRunAgain) {
    const std::vector<std::vector<std::string>> commands = {
        {"Maint", "/D", "/C", "/N", "/P", "/H"}, {"Delete", "HUD.ONE"}, {"Move", "10", "11"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        args = command;
        writeOldBase();
        const Snapshot old = snapshot();
        ASSERT_EQ(maint("").exitCode, 0);
        const Snapshot finished = snapshot();
        ASSERT_FALSE(finished == old);
        int sawOld = 0, sawPending = 0;
        bool killed = true;
        for (int n = 1; killed && n <= 200; ++n) {
            SCOPED_TRACE("kill:" + std::to_string(n));
            writeOldBase();
            killed = maint("kill:" + std::to_string(n)).exitCode == 128 + SIGKILL;
            const Snapshot left = snapshot();
            const bool pending = std::filesystem::exists(base() + "msgmaint.jnl");
            // Before the journal the old base is untouched; once it is written the renames are finished next time.
            EXPECT_TRUE(left == old || left == finished || pending);
            sawOld += left == old;
            sawPending += pending;
            const ProgramResult again = maint("");
            ASSERT_EQ(again.exitCode, 0) << again.output;
            expectFinished(finished);
        }
        EXPECT_FALSE(killed);
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawPending, 0);
    }
}

// A toss meeting a base whose renames are pending finishes them before it stores anything.
TEST_F(HudsonMaintCrashTest, ATossFinishesTheRenamesOfAKilledMaint) {
    const FtnAddress link{2, 5020, 1, 0};
    ASSERT_TRUE(writeNodeFile(system, {sampleNode(link, "SECRET")}));
    std::filesystem::remove(system.path("tolvo.ar"));
    ASSERT_TRUE(writeAreaFile(system, {{.tag = "HUD.ONE", .board = 10, .exports = {exportTo(link)}}}));
    writeOldBase();
    ASSERT_EQ(maint("").exitCode, 0);
    const size_t finishedHeaders = readRawHudson(base()).headers.size();
    ASSERT_TRUE(killBetweenRenames());
    const std::string packet = system.path("inbound/00000001.pkt");
    writeFile(packet, packetFile(type2PlusHeader(link, {2, 5020, 999, 0}, "SECRET"),
                                 {echoMessage("HUD.ONE", "tossed after the kill", link)}));
    const ProgramResult toss = runProgram(system, "TolvoW64", {"Toss"});
    ASSERT_EQ(toss.exitCode, 0) << toss.output;
    EXPECT_FALSE(std::filesystem::exists(packet));
    EXPECT_FALSE(std::filesystem::exists(base() + "msgmaint.jnl"));
    const RawHudson after = readRawHudson(base());
    EXPECT_EQ(rawHudsonFaults(after), "");
    EXPECT_EQ(after.headers.size(), finishedHeaders + 1);
    int tossed = 0;
    for (const HudsonHeader& h : after.headers)
        tossed += !(h.msgAttr & kHudsonDeleted) && rawText(after, h).find("tossed after the kill") != std::string::npos;
    EXPECT_EQ(tossed, 1);
}

// Sort reads the base the Maint left: it finishes the renames first, and sorts the whole finished base.
TEST_F(HudsonMaintCrashTest, ASortFinishesTheRenamesOfAKilledMaint) {
    writeOldBase();
    ASSERT_EQ(maint("").exitCode, 0);
    const RawHudson finished = readRawHudson(base());
    ASSERT_TRUE(killBetweenRenames());
    const ProgramResult sort = runProgram(system, "TolkitW64", {"Sort", "/A"});
    ASSERT_EQ(sort.exitCode, 0) << sort.output;
    EXPECT_FALSE(std::filesystem::exists(base() + "msgmaint.jnl"));
    const RawHudson after = readRawHudson(base());
    EXPECT_EQ(rawHudsonFaults(after), "");
    EXPECT_EQ(after.headers.size(), finished.headers.size());
    EXPECT_EQ(liveTexts(after), liveTexts(finished));
}

TEST_F(HudsonMaintCrashTest, FailingWritesLeaveTheOldBaseOrFinishIt) {
    writeOldBase();
    const Snapshot old = snapshot();
    ASSERT_EQ(maint("").exitCode, 0);
    const Snapshot finished = snapshot();
    for (const char* plan : {"fail:3", "fail:10", "fail:25", "fail:40-400"}) {
        SCOPED_TRACE(plan);
        writeOldBase();
        const ProgramResult failed = maint(plan);
        if (failed.exitCode == 0) {
            EXPECT_TRUE(snapshot() == finished) << failed.output;
            continue;
        }
        EXPECT_EQ(failed.exitCode, 1) << failed.output;
        const Snapshot left = snapshot();
        EXPECT_TRUE(left == old || std::filesystem::exists(base() + "msgmaint.jnl")) << failed.output;
        ASSERT_EQ(maint("").exitCode, 0);
        expectFinished(finished);
    }
}

// Killed at wall-clock moments across a run on a larger base (chosen within the length of a whole run, so that
// they fall into every stage on a fast or a slow machine), then run again.
TEST_F(HudsonMaintCrashTest, TimedKillsOnALargerBase) {
    const auto writeLarge = [this] {
        std::vector<HudsonSample> messages;
        for (int n = 0; n < 4000; ++n) {
            HudsonSample m;
            m.board = static_cast<uint8_t>(10 + n % 2);
            m.subject = "Topic " + std::to_string(n % 50);
            m.text = std::string(200 + static_cast<size_t>(n % 7) * 150, 'm');
            m.attribute = n % 3 == 0 ? kHudsonDeleted : 0;
            m.date = hudsonDateDaysAgo(1);
            messages.push_back(m);
        }
        writeRawHudson(base(), messages);
        writeFile(base() + "lastread.bbs", std::string(400 * 50, '\x05'));
    };
    writeLarge();
    const Snapshot old = snapshot();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(maint("").exitCode, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const Snapshot finished = snapshot();
    std::mt19937 random(crashSeed(36));
    std::uniform_int_distribution<int64_t> moment(0, whole.count());
    for (int round = 0; round < 8; ++round) {
        const std::chrono::microseconds delay(moment(random));
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
        writeLarge();
        const pid_t pid = fork();
        if (pid == 0)
            execProgramInChild(system, system.path("killed.out"), [this] {
                std::vector<std::string> words = {programPath("TolkitW64")};
                words.insert(words.end(), args.begin(), args.end());
                return words;
            }());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {}
        const Snapshot left = snapshot();
        EXPECT_TRUE(left == old || left == finished || std::filesystem::exists(base() + "msgmaint.jnl"));
        ASSERT_EQ(maint("").exitCode, 0);
        expectFinished(finished);
    }
}

}  // namespace
