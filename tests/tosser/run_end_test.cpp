/*
 * Checks two things that happen when a run ends: which marker files writeRescanSemaphores leaves
 * for the configured mailer, and which exit code finishRun gives. The first test is a table; each
 * row fills a fresh RunContext, makes the call from inside its own temporary directory and looks
 * for files that must and must not be there. The second sets one state after another and checks
 * which of them decides the code.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/run/run_state.h"
#include "common/text/field_text.h"
#include "config/directory_setting.h"
#include "config/run_context.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/run/run_end.h"

namespace {

// One row: the run's settings and counters, then the files expected. With semaphoreDir false the
// path stays unset; mailer 0 then writes nothing, while mailer 2 still writes dbridge.emw for a
// Hudson count and dbridge.nmw for a sysop count.
struct SemaphoreCase {
    uint16_t mailer;
    bool semaphoreDir;
    uint32_t netmailChanged, hudson, sysop;
    std::vector<std::pair<std::string, std::string>> present;  // name, contents
    std::vector<std::string> absent;
};

}  // namespace

TEST(RescanSemaphores, PerMailer) {
    const SemaphoreCase cases[] = {
        {0, true, 1, 0, 0, {{"fdrescan.now", ""}, {"fMrescan.now", ""}}, {}},
        {0, true, 0, 0, 0, {}, {"fdrescan.now", "fMrescan.now"}},
        {1, true, 1, 0, 0, {{"ierescan.now", ""}, {"iMrescan.now", ""}}, {}},
        {2, false, 1, 3, 0, {{"dbridge.emw", "Mail"}}, {"dbridge.rsn", "dbridge.nmw"}},
        {2, true, 1, 0, 1, {{"dbridge.rsn", ""}, {"dbridge.nmw", ""}}, {"dbridge.emw"}},
        {2, false, 1, 65536, 65536, {{"dbridge.emw", "Mail"}, {"dbridge.nmw", ""}}, {"dbridge.rsn"}},  // no wrap
        {3, true, 1, 1, 1, {}, {"fdrescan.now", "dbridge.rsn"}},
        {4, true, 1, 0, 0, {{"mdrescan.now", ""}}, {}},
        {5, true, 1, 0, 0, {{"xmrescan.flg", ""}}, {}},
        {0, false, 1, 0, 0, {}, {"fdrescan.now"}},
    };
    // The current directory belongs to the whole process, so it is kept here and restored at the
    // end of each row.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const SemaphoreCase& c : cases) {
        TempDir dir;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);  // bare names land in the current directory
        RunContext run;
        run.config.mailer = c.mailer;
        if (c.semaphoreDir) {
            ASSERT_TRUE(setDirectorySetting(run.config.semaphorePath, dir.path()));
        }
        run.state.counters.netmailDirChanged = c.netmailChanged;
        run.state.counters.hudson.total = c.hudson;
        run.state.counters.sysopNetmail = c.sysop;
        writeRescanSemaphores(run);
        for (const auto& [name, contents] : c.present) {
            EXPECT_EQ(access(dir.file(name).c_str(), F_OK), 0) << c.mailer << " " << name;
            EXPECT_EQ(readFile(dir.file(name)), contents) << name;
        }
        for (const auto& name : c.absent) EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0) << c.mailer << " " << name;
        ASSERT_EQ(chdir(cwd), 0);
    }
}

TEST(FinishRun, ErrorStateWinsOverMailBomb) {
    TempDir dir;
    TestSystem system(dir.path());
    system.writeConfig();
    // EXPECT_EXIT runs this in a child process, so the exit does not end the test program. Both
    // states are set: 1 must win over the 5 that mailBomb gives alone below.
    EXPECT_EXIT(exitWithRunEnd([&] {
                    RunContext run;
                    run.configPath = system.path("tolvo.cfg");
                    run.state.errorState = ErrorState::jamEchoWrite;
                    run.state.mailBomb = 1;
                    static_cast<void>(finishRun(run, 0));
                }),
                testing::ExitedWithCode(1), "");
    EXPECT_EXIT(exitWithRunEnd([&] {
                    RunContext run;
                    run.configPath = system.path("tolvo.cfg");
                    run.state.mailBomb = 1;
                    static_cast<void>(finishRun(run, 0));
                }),
                testing::ExitedWithCode(5), "");
    // With this state finishRun returns its code, 50, so it can be called directly.
    RunContext run;
    run.configPath = system.path("tolvo.cfg");
    run.state.hudsonUpdateFailed = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(finishRun(run, 0), 50);
    testing::internal::GetCapturedStdout();
}
