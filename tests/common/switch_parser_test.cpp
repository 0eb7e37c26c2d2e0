/*
 * Checks parseSwitches, which takes the switches off the end of the argument list, lowers the
 * caller's argc and returns them as a bit mask. Errors end the process, so those rows run in a
 * child process: a gtest exit test for the default rules, and a fork with captured stdout for the
 * tools rules, where the printed text must match exactly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/run/logging.h"
#include "common/run/switch_parser.h"
#include "support/temp_dir.h"

namespace {

// Stands in for main's argc and argv. The pointers lead into the strings of storage, so storage
// must not change afterwards, and a copied Args would still point into the first one.
struct Args {
    explicit Args(std::vector<std::string> words) : storage(std::move(words)) {
        for (auto& w : storage) pointers.push_back(w.data());
        argc = static_cast<int>(pointers.size());
    }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    int argc;
};

}  // namespace

TEST(ParseSwitches, AcceptedSwitchesReduceTheCount) {
    configureLog(LogSettings{});
    Args a({"TolvoW64", "Toss", "/A", "/b"});
    const uint32_t bits = parseSwitches(a.argc, a.pointers.data(), switchBit('A') | switchBit('B'));
    // The lower case /b sets the same bit as /B, and argc falls from 4 to 2.
    EXPECT_EQ(bits, switchBit('A') | switchBit('B'));
    EXPECT_EQ(a.argc, 2);
}

TEST(ParseSwitches, ErrorsEndWithExitCode4) {
    struct Row {
        std::vector<std::string> words;
        const char* output;
    } rows[] = {
        {{"TolvoW64", "Toss", "/A", "word"}, "Switches should be last on command line"},
        {{"TolvoW64", "Toss", "/AB"}, "Illegal switch: /AB"},
        {{"TolvoW64", "Toss", "/Z"}, "Illegal switch: /Z"},
    };
    for (const Row& r : rows) {
        EXPECT_EXIT(exitWithRunEnd([&] {
                        configureLog(LogSettings{});
                        Args a(r.words);
                        parseSwitches(a.argc, a.pointers.data(), switchBit('A') | switchBit('B'));
                    }),
                    testing::ExitedWithCode(4), "")
            << r.output;
    }
}

TEST(ParseSwitches, ToolsRulesTakeOnlyTwoCharacterSwitches) {
    configureLog(LogSettings{});
    // /AREA is longer than two characters, so reading from the end stops there: /B and /a go and
    // argc falls from 5 to 3.
    Args a({"TolkitW64", "Maint", "/AREA", "/a", "/B"});
    const uint32_t bits = parseSwitches(a.argc, a.pointers.data(), switchBit('A') | switchBit('B'), SwitchRules::tools);
    EXPECT_EQ(bits, switchBit('A') | switchBit('B'));
    EXPECT_EQ(a.argc, 3) << "/AREA is a plain parameter";

    // The last row shows that every illegal switch is named before the exit, from the last word
    // back to the first.
    struct Row {
        std::vector<std::string> words;
        const char* output;
    } rows[] = {
        {{"TolkitW64", "Maint", "/A", "word"}, "Switches should be last on command line\n"},
        {{"TolkitW64", "Maint", "/Z"}, "Illegal switch: /Z\n"},
        {{"TolkitW64", "Maint", "/1", "/Z"}, "Illegal switch: /Z\nIllegal switch: /1\n"},
    };
    for (const Row& r : rows) {
        Args words(r.words);
        testing::internal::CaptureStdout();
        // Forked after the capture has begun, so the child inherits the redirected stdout.
        const pid_t child = fork();
        if (child == 0) {
            configureLog(LogSettings{});
            // _exit ends the child without running the exit handlers it copied from the test
            // process. If parseSwitches returned, the code would be 0 and the check for 4 would
            // fail.
            _exit(runToExitCode([&] {
                static_cast<void>(parseSwitches(words.argc, words.pointers.data(), switchBit('A'), SwitchRules::tools));
                return 0;
            }));
        }
        int status = 0;
        // Wait for the child first, so that its output is complete when it is read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << r.output;
        EXPECT_EQ(output, r.output) << "printed, nothing else";
    }
}
