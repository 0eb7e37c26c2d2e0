/*
 * Lets a test set the area's options and limits with writeArea, run the program with maint and
 * look at its exit code and output; the base files are written by the test itself.
 */
#pragma once
// A system directory with one JAM area, TEST.AREA at msgbase/test, for running TolkitW64 Maint on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

class MaintTest : public ::testing::Test {
protected:
    MaintTest() : system(dir.path()) {
        system.config.maxExports = 64;
        system.writeConfig();
        base = system.path("msgbase/test");
    }
    void writeArea(uint16_t options, uint16_t maxMsgs = 0, uint16_t daysOld = 0, uint16_t daysRcvd = 0) {
        AreaSetup area{.tag = "TEST.AREA", .jam = base, .options = options};
        area.maxMsgs = maxMsgs;
        area.daysOld = daysOld;
        area.daysRcvd = daysRcvd;
        std::filesystem::remove(system.path("tolvo.ar"));
        ASSERT_TRUE(writeAreaFile(system, {area}));
    }
    ProgramResult maint(std::vector<std::string> args) {
        args.insert(args.begin(), "Maint");
        return runProgram(system, "TolkitW64", args);
    }

    // Must stay declared before system, which is constructed from its path and has to be destroyed
    // before it.
    TempDir dir;
    TestSystem system;
    std::string base;
};
