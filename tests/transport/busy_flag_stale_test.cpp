#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/file_ops.h"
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

// What any run does at its start: the flags and half-written flags of killed runs of ours go, nothing else.
TEST(BusyFlagStale, StartOfARunRemovesOnlyWhatKilledRunsOfOursLeft) {
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(getpid());
    struct Row {
        std::string name, content;
        bool removed;
    } rows[] = {
        {"139c0002.bsy", dead + " TolvoW64\n", true},
        {"0001a2b3.`TV", dead + " TolvoW64\n", true},  // FrontDoor's name in the semaphore directory
        {"139c0003.bsy", live + " TolvoW64\n", false},
        {"139c0004.bsy", dead + "\n", false},  // the mailer's
        {"139c0005.bsy", "", false},
        {"139c0006.bsy." + dead, "", true},  // killed while it was written
        {"139c0007.bsy." + live, "", false},
        {"archive." + dead, "", false},  // not a flag's name
        {"139c0008.pkt", dead + " TolvoW64\n", false},
    };
    TempDir dir;
    for (const Row& r : rows) dir.write(r.name, r.content);
    removeStaleOwnFlags(dir.file(""));
    for (const Row& r : rows) EXPECT_EQ(fileSize(dir.file(r.name)) < 0, r.removed) << r.name;
}
