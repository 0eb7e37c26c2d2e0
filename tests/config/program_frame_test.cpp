// The frame TolvoW64 and TolkitW64 share: command words, the usage question and the last steps of a run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "config/directory_setting.h"
#include "config/program_frame.h"
#include "config/run_context.h"
#include "config/startup.h"
#include "platform/program_lock.h"
#include "support/temp_dir.h"

namespace {

// A small command row for findCommand, which takes the row type as template argument. The id only
// tells the test which row was found.
struct Entry {
    std::string_view word;
    char shortForm;
    int id;
};

// A word matches in full or as its one letter, in either case. Beginnings such as "To" do not
// count, and the letter need not be the first one: MsgM answers to G, so that M stays free for
// another command.
TEST(ProgramFrame, CommandWordsInFullOrByTheirLetter) {
    struct Row {
        std::string_view word, command;
        char shortForm;
        bool matches;
    } rows[] = {
        {"toss", "Toss", 'T', true}, {"TOSS", "Toss", 'T', true}, {"t", "Toss", 'T', true},
        {"T", "Toss", 'T', true},    {"To", "Toss", 'T', false},  {"Tosser", "Toss", 'T', false},
        {"g", "MsgM", 'G', true},    {"m", "MsgM", 'G', false},   {"msgm", "MsgM", 'G', true},
        {"", "Toss", 'T', false},    {"4", "Toss", 'T', false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(matchesCommandWord(r.word, r.command, r.shortForm), r.matches) << r.word << " " << r.command;

    // Three words with the same first letter. "m" must find Maint through its short form only, and
    // "Mo" must find nothing, although Move begins with it.
    const Entry table[] = {{"Maint", 'M', 1}, {"Move", 'V', 2}, {"MsgM", 'G', 3}};
    EXPECT_EQ(findCommand<Entry>(table, "v")->id, 2);
    EXPECT_EQ(findCommand<Entry>(table, "m")->id, 1);
    EXPECT_EQ(findCommand<Entry>(table, "MSGM")->id, 3);
    EXPECT_EQ(findCommand<Entry>(table, "Mo"), nullptr);
}

TEST(ProgramFrame, UsageQuestion) {
    EXPECT_TRUE(asksForUsage("?"));
    EXPECT_TRUE(asksForUsage("/?"));
    EXPECT_TRUE(asksForUsage("-?"));
    EXPECT_FALSE(asksForUsage(""));
    // A missing argument is an ordinary case and must not be dereferenced.
    EXPECT_FALSE(asksForUsage(nullptr));
    EXPECT_FALSE(asksForUsage("--help"));
    EXPECT_FALSE(asksForUsage("/A"));
}

TEST(ProgramFrame, CloseRunWritesBackAroundTheActiveLineAndReleasesTheLock) {
    for (const ActiveLine order : {ActiveLine::beforeWriteBack, ActiveLine::afterWriteBack, ActiveLine::none}) {
        TempDir dir;
        const std::string lockPath = dir.file("tolvo.loc");
        RunContext run;
        run.lock = tryProgramLock(lockPath);
        ASSERT_EQ(run.lock.status, ProgramLockStatus::Held);
        // The capture spans closeRun alone and is ended before the checks, so their failure
        // messages are not swallowed.
        testing::internal::CaptureStdout();
        bool wroteBack = false;
        // The callback leaves a mark in the same output as the Active line, which turns the order
        // of the two steps into a comparison of positions.
        closeRun(run.lock, order, [&wroteBack] {
            std::fputs("written back", stdout);
            wroteBack = true;
        });
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(wroteBack);
        const size_t written = output.find("written back");
        const size_t active = output.find("Active: ");
        ASSERT_NE(written, std::string::npos) << output;
        if (order == ActiveLine::none) {
            EXPECT_EQ(output, "written back") << "no Active line, nothing else on the console";
        } else {
            ASSERT_NE(active, std::string::npos) << output;
            // Both positions are known to be valid here, so one equality covers the two orders:
            // true is expected for beforeWriteBack and false for afterWriteBack.
            EXPECT_EQ(active < written, order == ActiveLine::beforeWriteBack) << output;
        }

        // A separate open gets its own flock ownership, even within one process, so the call below
        // succeeds only if the lock is free. run still exists at this point, which means closeRun
        // must have released it, not a destructor.
        const int fd = ::open(lockPath.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // LOCK_NB makes a lock that is still held fail at once and keeps the test from hanging.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "lock still held";
        ::close(fd);
    }
}

TEST(ProgramFrame, DirectoryChecksSkipOptionalOnesNotSet) {
    TempDir dir;
    RunContext run;
    ASSERT_TRUE(setDirectorySetting(run.config.inboundPath, dir.path()));
    // Set to a path that is never created, so this check fails because the directory does not
    // exist and not because the setting is empty.
    ASSERT_TRUE(setDirectorySetting(run.config.outboundPath, dir.file("missing")));
    // persMailPath is still empty. The false in its row marks it as optional, which lets the empty
    // setting pass.
    const DirectoryCheck present[] = {{run.config.inboundPath, "inbound"},
                                      {run.config.persMailPath, "personal", false}};
    EXPECT_TRUE(checkRunDirectories(run, present));
    const DirectoryCheck missing[] = {{run.config.inboundPath, "inbound"}, {run.config.outboundPath, "outbound"}};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(checkRunDirectories(run, missing));
    // The path itself ends in "missing", so the word looked for is the label from the check: the
    // message must tell the user which setting is wrong.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("outbound"), std::string::npos);
}

}  // namespace
