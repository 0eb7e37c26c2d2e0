/*
 * Drives ArchiverJobs with small sh scripts and in-process tasks, checking order under shared
 * keys, the limit on simultaneous runs and the result handed to each callback. Scripts and tasks
 * leave their traces in files of a TempDir, while callbacks append to a local vector, so order can
 * be checked on both sides. Final results are read only after finishAll or the destructor has
 * waited for the runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transport/bundles/archiver_jobs.h"

namespace {

void appendLine(const std::string& path, const std::string& line) { std::ofstream(path, std::ios::app) << line; }

// The last field, the in-process task, stays empty, so the argument list is what gets run.
ArchiverRun shell(const std::string& script, std::vector<std::string> keys) {
    return {"sh", {"sh", "-c", script}, std::move(keys), {}};
}

TEST(ArchiverJobs, RunsSharingAKeyKeepTheirOrderAndEndsAreReported) {
    TempDir temp;
    const std::string log = temp.file("log");
    std::vector<std::string> ends;
    {
        ArchiverJobs jobs(4);
        // The first run is the slowest: only its key makes the second wait for it.
        jobs.start(shell("sleep 0.3; echo first >> " + log, {"node 1", "bundle a"}),
                   [&](int r) { ends.push_back("first " + std::to_string(r)); });
        jobs.start(shell("echo second >> " + log, {"node 1", "bundle b"}),
                   [&](int r) { ends.push_back("second " + std::to_string(r)); });
        jobs.start(shell("exit 3", {"node 2"}), [&](int r) { ends.push_back("failed " + std::to_string(r)); });
        // The shell kills itself, so this run ends by a signal and has no exit code of its own.
        jobs.start(shell("kill -9 $$", {"node 3"}), [&](int r) { ends.push_back("killed " + std::to_string(r)); });
        jobs.finishAll();
        EXPECT_FALSE(jobs.holds("node 1"));
    }
    EXPECT_EQ(temp.read("log"), "first\nsecond\n");
    ASSERT_EQ(ends.size(), 4u);
    const auto pos = [&](const std::string& e) { return std::find(ends.begin(), ends.end(), e) - ends.begin(); };
    EXPECT_LT(pos("first 0"), pos("second 0"));
    // A missing entry would give position 4, the vector's size. Exit code 3 and death by signal
    // both reach the callback as 1.
    EXPECT_LT(pos("failed 1"), 4);
    EXPECT_LT(pos("killed 1"), 4);
}

TEST(ArchiverJobs, NoMoreRunsAtOnceThanTheLimit) {
    TempDir temp;
    const std::string live = temp.file("live");
    // Each run adds a file named after its process id, logs how many files exist, its own
    // included, and removes its file after the sleep that makes runs overlap.
    const std::string script = "mkdir -p " + live + "; touch " + live + "/$$; ls " + live + " | wc -l >> " +
                               temp.file("counts") + "; sleep 0.2; rm " + live + "/$$";
    {
        ArchiverJobs jobs(2);
        for (int i = 0; i < 5; ++i) jobs.start(shell(script, {"node " + std::to_string(i)}), {});
    }  // the destructor finishes them
    const std::string counts = temp.read("counts");
    int lines = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] != '\n') continue;
        ++lines;
        // Finds where the line ending at i begins: in "1\n2\n" with i = 3 the previous newline is
        // at 1, so start is 2 and the number read is 2.
        size_t start = counts.rfind('\n', i - 1);
        start = start == std::string::npos ? 0 : start + 1;
        EXPECT_LE(std::stoi(counts.substr(start, i - start)), 2) << counts;
    }
    EXPECT_EQ(lines, 5);
}

TEST(ArchiverJobs, AProgramThatCannotStartAndALimitOfOneEndAtOnce) {
    for (unsigned limit : {1u, 3u}) {
        ArchiverJobs jobs(limit);
        std::vector<int> results;
        jobs.start({"zip", {"/nonexistent/archiver"}, {"node 1"}, {}}, [&](int r) { results.push_back(r); });
        // The failure is reported inside start itself, before finishAll, whatever the limit.
        EXPECT_EQ(results, std::vector<int>{1}) << limit;
        jobs.start(shell("exit 0", {"node 2"}), [&](int r) { results.push_back(r); });
        // Only with a limit of 1 must the run be over when start returns; with 3 it may still be
        // going until finishAll.
        if (limit == 1) {
            EXPECT_EQ(results, (std::vector<int>{1, 0}));
        }
        jobs.finishAll();
        EXPECT_EQ(results, (std::vector<int>{1, 0})) << limit;
    }
}

// The built-in archiver's tasks run in threads beside the programs, under the same keys: a task waits for the
// program holding its node, and what a task reports is logged in the calling thread as a failed run.
TEST(ArchiverJobs, TasksRunInThreadsUnderTheSameKeys) {
    TempDir temp;
    const std::string log = temp.file("log");
    std::vector<std::string> ends;
    {
        ArchiverJobs jobs(4);
        jobs.start(shell("sleep 0.2; echo program >> " + log, {"node 1"}),
                   [&](int r) { ends.push_back("program " + std::to_string(r)); });
        const auto append = [log](const std::string& line) {
            // Both strings are captured by value because the task runs in another thread after
            // this call has returned. An empty result means success and reaches the callback as 0.
            return [log, line] {
                appendLine(log, line);
                return std::string{};
            };
        };
        jobs.start({"zip", {}, {"node 1"}, append("task after program\n")},
                   [&](int r) { ends.push_back("task " + std::to_string(r)); });
        jobs.start({"zip", {}, {"node 2"}, [] { return std::string("Cannot add x to bundle y: no room"); }},
                   [&](int r) { ends.push_back("failed " + std::to_string(r)); });
        // The thread may or may not be done by now: either its key is still held or its callback
        // has already run.
        EXPECT_TRUE(jobs.holds("node 2") || std::find(ends.begin(), ends.end(), "failed 1") != ends.end());
        jobs.finishAll();
    }
    EXPECT_EQ(temp.read("log"), "program\ntask after program\n");
    const auto pos = [&](const std::string& e) { return std::find(ends.begin(), ends.end(), e) - ends.begin(); };
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_LT(pos("program 0"), pos("task 0"));
    EXPECT_LT(pos("failed 1"), 3);
}

}  // namespace
