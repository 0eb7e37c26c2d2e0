// --load takes the program lock the tosser holds during a run: it waits as the other programs do,
// and gives up after "Active time out" without writing anything.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/program_lock.h"
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Another program's run: a process holding tolvo.loc until it is released (or for holdMs).
class LockHolder {
public:
    LockHolder(const std::string& lockPath, int holdMs) {
        int ready[2], release[2];
        // Close-on-exec: a program started meanwhile must not keep the release pipe open.
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            ProgramLock lock = tryProgramLock(lockPath);
            const char held = lock.status == ProgramLockStatus::Held ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(2);
            if (holdMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            } else {
                char c;
                while (read(release[0], &c, 1) > 0) {}
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 'n';
        if (read(ready[0], &held, 1) != 1) held = 'n';
        close(ready[0]);
        held_ = held == 'y';
    }
    ~LockHolder() {
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

class LoadUnderLock : public TextConfigTest {
protected:
    void SetUp() override { writeEverySetting(system); }
    std::string lockPath() const { return system.path("msgbase/tolvo.loc"); }

    // A text that changes the configuration: another SysOp name.
    std::string changedText() {
        std::string text = dump();
        const std::string from = "sysop_name = 'Test Sysop'";
        // If the dump lacked this line, replace() would throw on npos, so the text cannot stay
        // unchanged unnoticed.
        text.replace(text.find(from), from.size(), "sysop_name = 'New Sysop'");
        dir.write("changed.toml", text);
        return dir.file("changed.toml");
    }
};

TEST_F(LoadUnderLock, WaitsForARunThatEndsAndThenWrites) {
    const std::string text = changedText();
    // The text is made first, because the 1500 ms begin to run here and the load has to start
    // within them.
    LockHolder holder(lockPath(), 1500);
    ASSERT_TRUE(holder.held());
    const ProgramResult r = tolconf(system, {"--load", text});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Waiting for another copy of Tolvo, Tolkit or Tolconf to finish")) << r.output;
    EXPECT_TRUE(has(readFile(system.path("tolvo.cfg")), "New Sysop"));
}

TEST_F(LoadUnderLock, KeepsTheSerialARunWroteBackWhileTheLoadWaited) {
    const std::string text = changedText();
    LockHolder holder(lockPath(), 1500);
    ASSERT_TRUE(holder.held());
    ProgramResult r;
    std::thread load([&] { r = tolconf(system, {"--load", text}); });
    // The run ends: its serial goes into tolvo.cfg before it lets the lock go.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const uint32_t serial = 0x12345678u + 90000;
    {
        std::fstream cfg(system.path("tolvo.cfg"), std::ios::in | std::ios::out | std::ios::binary);
        cfg.seekp(offsetof(ConfigRecord, lastMsgIdSerial));
        cfg.write(reinterpret_cast<const char*>(&serial), sizeof serial);
    }
    load.join();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string cfg = readFile(system.path("tolvo.cfg"));
    EXPECT_TRUE(has(cfg, "New Sysop"));
    uint32_t stored = 0;
    std::memcpy(&stored, cfg.data() + offsetof(ConfigRecord, lastMsgIdSerial), sizeof stored);
    EXPECT_EQ(stored, serial);
}

// The other side: a run that read tolvo.cfg and then waited while a load replaced it runs with the new one.
TEST_F(LoadUnderLock, ARunThatWaitedForALoadReadsTheNewConfiguration) {
    LockHolder holder(lockPath(), 1500);
    ASSERT_TRUE(holder.held());
    ProgramResult r;
    std::thread run([&] { r = runProgram(system, "TolvoW64", {"Import"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::strcpy(system.config.logFileName, "loaded.log");
    system.writeConfig();
    run.join();
    EXPECT_NE(r.exitCode, 128 + 9) << r.output;
    EXPECT_TRUE(has(readFile(system.path("loaded.log")), "Import")) << r.output;
}

// A program waits on the lock of the message base directory in force when it started. A first load moves that
// directory and lets the old lock go while a second load, holding the new directory's lock, has its work files
// out: the waiter must follow the lock to the new directory, not take the second load's files for ones a stopped
// program left (removing them) or write beside it.
TEST_F(LoadUnderLock, AWaiterFollowsAMovedLockAndLeavesTheChangeUnderItAlone) {
    const std::string text = changedText();
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* program;
    } waiters[] = {
        {"load", {"--load", text}, nullptr},
        {"toss", {"Toss"}, "TolvoW64"},
    };
    for (const auto& w : waiters) {
        SCOPED_TRACE(w.name);
        system.setDirectory(system.config.messageBasePath, "msgbase");
        system.config.activeTimeOut = 2;  // the lock is tried again after a second
        system.writeConfig();
        // The second load's lock, taken first so that the first holder's process does not keep its pipe.
        system.setDirectory(system.config.messageBasePath, "msgbase2");
        LockHolder second(system.path("msgbase2/tolvo.loc"), 0);
        ASSERT_TRUE(second.held());
        system.setDirectory(system.config.messageBasePath, "msgbase");
        auto first = std::make_unique<LockHolder>(lockPath(), 0);
        ASSERT_TRUE(first->held());
        ProgramResult r;
        std::thread waiter([&] { r = w.program ? runProgram(system, w.program, w.args) : tolconf(system, w.args); });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // The first load's set, renamed into place as a load does.
        system.setDirectory(system.config.messageBasePath, "msgbase2");
        system.config.activeTimeOut = 1;
        system.writeConfig();
        std::filesystem::copy_file(system.path("tolvo.cfg"), system.path("cfg.tmp"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(system.path("cfg.tmp"), system.path("tolvo.cfg"));
        for (const char* work : {"tolvo.cfg.new", "tolvo.ar.new"}) dir.write(work, "second load");
        first.reset();
        waiter.join();
        EXPECT_EQ(r.exitCode, 4) << r.output;
        EXPECT_TRUE(has(r.output, "did not finish in time")) << r.output;
        for (const char* work : {"tolvo.cfg.new", "tolvo.ar.new"})
            EXPECT_EQ(readFile(system.path(work)), "second load") << work;
        EXPECT_FALSE(has(readFile(system.path("tolvo.cfg")), "New Sysop"));
        for (const char* work : {"tolvo.cfg.new", "tolvo.ar.new"}) std::filesystem::remove(system.path(work));
    }
}

TEST_F(LoadUnderLock, GivesUpAfterTheActiveTimeOutAndWritesNothing) {
    // Written before the dump, so the text carries the short time-out too, and before the
    // snapshot, which would otherwise differ from the files for another reason.
    system.config.activeTimeOut = 1;
    system.writeConfig();
    const std::string text = changedText();
    const auto before = configFiles(system.root);
    // With 0 the lock is held until the end of the test, so the load can only give up.
    LockHolder holder(lockPath(), 0);
    ASSERT_TRUE(holder.held());
    const ProgramResult r = tolconf(system, {"--load", text});
    EXPECT_EQ(r.exitCode, 4) << r.output;
    EXPECT_TRUE(has(r.output, "did not finish in time")) << r.output;
    EXPECT_EQ(configFiles(system.root), before);
}

TEST_F(LoadUnderLock, CheckNeedsNoLock) {
    const std::string text = changedText();
    // The lock is held throughout, so a check that waited for it could not end with exit code 0.
    LockHolder holder(lockPath(), 0);
    ASSERT_TRUE(holder.held());
    const ProgramResult r = tolconf(system, {"--load", text, "--check"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "Waiting")) << r.output;
}

}  // namespace
