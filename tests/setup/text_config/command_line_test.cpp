// TolconfW64's command line: without the text options the full-screen program is meant.
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class TolconfCommandLine : public TextConfigTest {};

// Without a terminal of 80x25 the full-screen program refuses to start, as it says.
TEST_F(TolconfCommandLine, WithoutTextOptionsTheFullScreenSetupStarts) {
    // The first element spells out its type so that the loop can deduce a list of vectors; the
    // braces after it convert to that type.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/M"}, {"/c"}}) {
        const ProgramResult r = tolconf(system, args);
        // Exit code 1 and this message show that the arguments reached the full-screen program; a
        // rejected command line ends with 4 and the usage text.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.output, "Your console window isn't big enough!")) << r.output;
    }
}

TEST_F(TolconfCommandLine, HelpNamesTheCommands) {
    const ProgramResult r = tolconf(system, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(has(r.output, "--dump [FILE]"));
    EXPECT_TRUE(has(r.output, "--load FILE [--check]"));
}

TEST_F(TolconfCommandLine, MistakesAreCommandLineErrors) {
    // Each list breaks one rule: a load without its file, two commands at once, an unknown option,
    // a switch without its command or with the wrong one, a second file, an argument too many.
    // None is empty, so args[0] below exists.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--load"},
                                                 {"--dump", "--load", "x"},
                                                 {"--frobnicate"},
                                                 {"--check"},
                                                 {"--load", "x", "--no-secrets"},
                                                 {"--dump", "a", "b"},
                                                 {"--version", "x"}}) {
        const ProgramResult r = tolconf(system, args);
        EXPECT_EQ(r.exitCode, 4) << args[0];
        EXPECT_TRUE(has(r.output, "Usage:")) << r.output;
    }
}

TEST_F(TolconfCommandLine, DumpWithoutAConfigurationSaysSo) {
    // This test writes no configuration for the second system, and the dump must fail with 4, the
    // code that command line errors have as well.
    const ProgramResult r = tolconf(other, {"--dump"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(has(r.output, "There is no tolvo.cfg")) << r.output;
}

// FILE and the switches in any order; a load names the directory it wrote to.
TEST_F(TolconfCommandLine, OptionsInAnyOrder) {
    writeEverySetting(system);
    const std::string withSecrets = dump();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--dump", "--no-secrets", dumpPath()},
                                                 {"--no-secrets", "--dump", dumpPath()},
                                                 {dumpPath(), "--dump", "--no-secrets"}}) {
        // The path still holds the text of dump() or of the round before. Without the removal, a
        // later run that wrote nothing could pass on the older file.
        std::filesystem::remove(dumpPath());
        const ProgramResult r = tolconf(system, args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::string text = readFile(dumpPath());
        EXPECT_FALSE(text.empty());
        EXPECT_LT(text.size(), withSecrets.size()) << "the passwords are left out";
    }
    const ProgramResult loaded = tolconf(system, {dumpPath(), "--load"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
    EXPECT_TRUE(has(loaded.output, "The configuration files are in " + dir.path() + "/\n")) << loaded.output;
    const ProgramResult checked = tolconf(system, {"--check", "--load", dumpPath()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // The directory is named after a load that wrote its files, so with --check that line must be
    // missing.
    EXPECT_FALSE(has(checked.output, "The configuration files are in")) << checked.output;
}

}  // namespace
