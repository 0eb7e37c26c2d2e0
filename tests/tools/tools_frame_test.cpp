// TolkitW64's frame on a real system directory: usage, About, help and version, switch errors, commands of later
// versions; each with its text and exit code.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_system.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(ToolsFrame, TextsAndExitCodes) {
    TempDir dir;
    TestSystem system(dir.path());
    system.writeConfig();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    // The texts are looked for as substrings. The two --help rows span a line break, so they also
    // pin the order of commands: Delete comes directly after Maint, and Notify directly after
    // Post. The last row puts the switch /Q before the parameter TEST.AREA; that order is refused
    // with exit code 4, the same code an unknown switch gives.
    const Case cases[] = {
        {{}, 0, "Usage:   Tolkit <command> [parameters]"},
        {{"--help"}, 0, "   Maint     Message base maintenance (also updates reply chains)\n   Delete"},
        {{"--help"}, 0, "   Post      Post a file as a netmail or echomail message\n   Notify"},
        {{"About"}, 0, "About Tolkit:"},
        {{"--version"}, 0, "TolkitW64 (Tolvo) 2.1.9.1\n"},
        {{"Maint", "?"}, 0, "Maint"},
        {{"AddNew", "?"}, 0, "Tolkit AddNew [/A]"},
        {{"Maint", "/Z"}, 4, "Illegal switch: /Z"},
        {{"Maint", "/Q", "TEST.AREA"}, 4, "Switches should be last on command line"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = runProgram(system, "TolkitW64", c.args);
        std::string shown;
        // Joined arguments label a failure. The row without arguments has an empty label, so there
        // only the program's output identifies the case.
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.text)) << shown << "\n" << r.output;
    }
}

}  // namespace
