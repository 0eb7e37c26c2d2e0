#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "transport/bundles/busy_flags.h"

namespace {

// The id of a process that has ended and been reaped.
pid_t deadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(BusyFlagStale, OnlyOurOwnFlagOfAnEndedRunIsTakenOver) {
    struct Row {
        std::string content;
        bool taken;
    } rows[] = {
        {std::to_string(deadPid()) + " TolvoW64\n", true},  // a killed run of ours
        {std::to_string(getpid()) + " TolvoW64\n", false},  // a run of ours that is still going
        {"1234", false},                                    // the mailer's
        {std::to_string(deadPid()) + "\n", false},          // someone else's, even if its process is gone
        {"", false},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("139c0001.bsy", r.content);
        BusyFlag flag;
        EXPECT_EQ(flag.create(dir.file("139c0001.bsy")), r.taken) << r.content;
        if (r.taken) {
            EXPECT_EQ(dir.read("139c0001.bsy"), std::to_string(getpid()) + " TolvoW64\n");
        } else {
            EXPECT_EQ(dir.read("139c0001.bsy"), r.content) << "left alone";
        }
    }
}
