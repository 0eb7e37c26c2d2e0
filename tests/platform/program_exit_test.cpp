#include "platform/program_exit.h"
#include "platform/file_backup.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The early end carries its code and kind to the program's main.
TEST(ProgramExit, TheEndReachesMainWithItsCode) {
    EXPECT_EQ(runToExitCode([] {
                  endRun(4);
                  return 0;
              }),
              4);
    EXPECT_EQ(runToExitCode([] { return 7; }), 7);
    try {
        endRun(2, ExitKind::fatal);
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.kind, ExitKind::fatal);
    }
}

// An end met while another unwinds (in a destructor) cannot be thrown: the process ends with its code at once.
TEST(ProgramExit, AnEndInsideTheUnwindingEndsTheProcess) {
    struct EndsInDestructor {
        ~EndsInDestructor() { endRun(6); }
    };
    EXPECT_EXIT(
        {
            static_cast<void>(runToExitCode([] {
                EndsInDestructor ends;
                endRun(1);
                return 0;
            }));
            std::exit(0);
        },
        testing::ExitedWithCode(6), "");
}

// A backup link is what may be left of the old contents: an early end keeps it, as a kill does, while a backup that
// simply goes away unkept removes it.
TEST(ProgramExit, TheUnwindingLeavesTheBackupLink) {
    for (const bool early : {false, true}) {
        TempDir tmp;
        tmp.write("tolvo.cfg", "old");
        const int code = runToExitCode([&] {
            FileBackup backup(tmp.file("tolvo.cfg"));
            EXPECT_TRUE(backup.ok());
            EXPECT_TRUE(isRegularFile(tmp.file("tolvo.cfg.bak.new")));
            if (early) endRun(1);
            return 0;
        });
        EXPECT_EQ(code, early ? 1 : 0);
        EXPECT_EQ(isRegularFile(tmp.file("tolvo.cfg.bak.new")), early) << (early ? "early end" : "plain return");
        EXPECT_EQ(tmp.read("tolvo.cfg"), "old");
    }
}
