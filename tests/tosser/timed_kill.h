#pragma once
// Runs of TolvoW64 killed at a wall-clock moment rather than at a counted operation.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.h"
#include "support/test_system.h"

// The seed of a test's kill moments; TOLVO_CRASH_SEED=N tries another by hand.
inline unsigned crashSeed(unsigned given) {
    const char* other = std::getenv("TOLVO_CRASH_SEED");
    return other ? static_cast<unsigned>(std::strtoul(other, nullptr, 10)) : given;
}

// Starts "TolvoW64 command" on the system (its output appended to log) and kills it after delay. Its exit code:
// 128 + 9 when the kill came first.
inline int runKilledAfter(const TestSystem& system, const std::string& command, std::chrono::milliseconds delay,
                          const std::string& log) {
    setenv("TOLVO", system.path("").c_str(), 1);
    const StartedProgram run =
        startProgram({"sh", "-c", "exec \"$0\" \"$1\" >>\"$2\" 2>&1", programPath("TolvoW64"), command, log});
    unsetenv("TOLVO");
    EXPECT_TRUE(run.running());
    std::this_thread::sleep_for(delay);
    ::kill(run.pid, SIGKILL);
    return waitProgram(run).status;
}
