#pragma once
// Starts the screen demo on a tmux terminal with a result file in a fresh directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tmux_session.h"

class DemoTest : public ::testing::Test {
protected:
    std::string results() const { return dir.file("results.txt"); }
    void start(const std::vector<std::string>& args, int width = 80, int height = 25) {
        std::string command = "DEMO_SYSTEM_DIR=" + shellQuote(dir.path() + "/") + " " + shellQuote(SETUP_SCREEN_DEMO);
        for (const auto& arg : args) command += " " + shellQuote(arg);
        session = std::make_unique<TmuxSession>(width, height, command);
    }
    // The demo's first argument after the scenario is the result file.
    void startScenario(const std::string& scenario, std::vector<std::string> extra = {}, int width = 80,
                       int height = 25) {
        std::vector<std::string> args{scenario, results()};
        args.insert(args.end(), extra.begin(), extra.end());
        start(args, width, height);
    }
    std::string result() const { return fileText(results()); }

    TempDir dir;
    std::unique_ptr<TmuxSession> session;
};
