#pragma once
// Systems for the text configuration tests: one with every kind of field set, through the same
// record layer the programs use, and the runner for TolconfW64.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_system.h"

#ifndef TOLCONF_PROGRAM
#define TOLCONF_PROGRAM "TolconfW64"
#endif

inline const char* const kConfigFileNames[] = {"tolvo.cfg", "tolvo.ar", "tolvo.nod", "tolvo.ard", "tolvo.pck"};

inline ProgramResult tolconf(const TestSystem& system, const std::vector<std::string>& args) {
    return runProgramAt(system, TOLCONF_PROGRAM, args);
}

// The five configuration files of a directory ("" for a missing one).
std::map<std::string, std::string> configFiles(const std::string& root);

// tolvo.cfg with a value in every menu, AKAs with fakenets, uplinks, netmail boards and bytes in
// reserved ranges; tolvo.ar with a JAM, a Hudson and a pass-through area (exports with flags, BBS
// fields, time stamps); tolvo.nod with three nodes; tolvo.ard; tolvo.pck with rules.
void writeEverySetting(TestSystem& system);

class TextConfigTest : public ::testing::Test {
protected:
    TempDir dir;
    TestSystem system{dir.path()};
    TempDir otherDir;
    TestSystem other{otherDir.path()};

    std::string dumpPath() const { return dir.file("config.toml"); }
    // Dumps system to config.toml, failing the test when that fails.
    std::string dump(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--dump", dumpPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramResult r = tolconf(system, args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return readFile(dumpPath());
    }
};
