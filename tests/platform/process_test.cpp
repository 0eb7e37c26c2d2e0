/*
 * Runs real programs through runProgram and startProgram and reads the outcome from ProcessStatus:
 * its kind tells a normal exit, a signal and a failed start apart, and the status or error number
 * gives the detail. Small sh scripts act as the children, so what they received can be seen in
 * their exit codes or in files they leave in the working directory. The last test splits starting
 * from waiting and checks that reaping one child leaves another's status for its own wait.
 */
#include "platform/process.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

TEST(RunProgram, ArgumentWithBlanksAndSemicolonStaysOneArgument) {
    TempDir tmp;
    // A shell would split this at the semicolon and run the second touch; handed over as one
    // argument, it is just an odd file name.
    const std::string name = "x; touch pwned $(id) y.mo0";
    auto before = std::filesystem::current_path();
    ProcessStatus st = runProgram({"touch", name}, tmp.path());
    EXPECT_TRUE(st.succeeded());
    EXPECT_TRUE(isRegularFile(tmp.file(name)));  // created in the child's working directory
    EXPECT_FALSE(isRegularFile(tmp.file("pwned")));
    // The directory change must stay in the child, or the caller's relative paths would shift.
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(RunProgram, ArgumentsArriveExactly) {
    TempDir tmp;
    // The "sh" after the script becomes $0, so "$@" starts at "a b". printf repeats its format for
    // each argument, which makes the empty one visible as two bars in a row.
    ProcessStatus st = runProgram({"sh", "-c", "printf '%s|' \"$@\" > out", "sh", "a b", "c;d", "", "-e"}, tmp.path());
    EXPECT_TRUE(st.succeeded());
    EXPECT_EQ(tmp.read("out"), "a b|c;d||-e|");
}

TEST(RunProgram, ExitCodeAndSignalStatus) {
    ProcessStatus exited = runProgram({"sh", "-c", "exit 3"});
    EXPECT_EQ(exited.kind, ProcessStatus::Kind::Exited);
    EXPECT_EQ(exited.status, 3);
    EXPECT_FALSE(exited.succeeded());

    ProcessStatus killed = runProgram({"sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(killed.kind, ProcessStatus::Kind::Signalled);
    // A signal is reported the way shells do it: SIGTERM is 15, so the status is 143.
    EXPECT_EQ(killed.status, 128 + SIGTERM);
    EXPECT_FALSE(killed.succeeded());
    EXPECT_GE(killed.elapsedMs, 0);
}

TEST(RunProgram, MissingProgramIsASpawnError) {
    ProcessStatus st = runProgram({"no-such-archiver-here", "-x"});
    EXPECT_EQ(st.kind, ProcessStatus::Kind::SpawnFailed);
    EXPECT_EQ(st.spawnError, ENOENT);
    // An empty argument list is reported as a failed start, and so is a missing working directory
    // below.
    EXPECT_EQ(runProgram({}).kind, ProcessStatus::Kind::SpawnFailed);
    TempDir tmp;
    EXPECT_EQ(runProgram({"true"}, tmp.file("missing")).kind, ProcessStatus::Kind::SpawnFailed);
}

TEST(RunProgram, ChildGetsNoInputAndNoInheritedFiles) {
    TempDir tmp;
    // A prompt reading stdin must see the end at once instead of waiting.
    EXPECT_EQ(runProgram({"sh", "-c", "read answer; exit $?"}).status, 1);

    File lock = File::opened(tmp.file("tolvo.loc"), kOpenReadWrite | kOpenCreate);
    ASSERT_TRUE(lock);
    // /proc/self resolves in the process that looks at it, so the child's test checks the child's
    // own descriptor table for this number.
    std::string fdPath = "/proc/self/fd/" + std::to_string(lock.fd());
    ProcessStatus st = runProgram({"sh", "-c", "test -e " + fdPath});
    EXPECT_EQ(st.kind, ProcessStatus::Kind::Exited);
    EXPECT_EQ(st.status, 1) << "descriptor leaked into the child";
}

TEST(StartedPrograms, WaitingForSomeLeavesTheOthersToTheirOwnWait) {
    const StartedProgram quick = startProgram({"sh", "-c", "exit 5"});
    const StartedProgram slow = startProgram({"sh", "-c", "sleep 0.2; exit 7"});
    ASSERT_TRUE(quick.running());
    ASSERT_TRUE(slow.running());
    // The quick one ends first but is not asked for.
    const EndedProgram ended = waitAnyProgram({slow});
    EXPECT_EQ(ended.pid, slow.pid);
    EXPECT_EQ(ended.status.status, 7);
    // With nothing left to wait for, the call returns pid -1 instead of blocking.
    EXPECT_EQ(waitAnyProgram({slow}).pid, -1);  // already reaped
    // Status 5 is still there, so the earlier wait did not collect this child although it had
    // ended first.
    const ProcessStatus status = waitProgram(quick);
    EXPECT_TRUE(status.kind == ProcessStatus::Kind::Exited);
    EXPECT_EQ(status.status, 5);
    EXPECT_GE(availableCpus(), 1u);
}
