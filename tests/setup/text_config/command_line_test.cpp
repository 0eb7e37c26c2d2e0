// TolconfW64's command line: without the text options the full-screen program is meant.
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class TolconfCommandLine : public TextConfigTest {};

// Without a terminal of 80x25 the full-screen program refuses to start, as it says.
TEST_F(TolconfCommandLine, WithoutTextOptionsTheFullScreenSetupStarts) {
    // The first element spells out its type because the braced list takes its element type from
    // there; {"/M"} and {"/c"} have none of their own. None of the three starts has a text option,
    // so exit code 1 is the full-screen program's refusal, not the 4 of a command line error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/M"}, {"/c"}}) {
        const ProgramResult r = tolconf(system, args);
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
    // Each case breaks one rule: --load without its file, two commands at once, an unknown option,
    // --check without --load, and --no-secrets together with --load instead of --dump. No case is
    // empty, so args[0] below exists.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--load"},
                                                 {"--dump", "--load", "x"},
                                                 {"--frobnicate"},
                                                 {"--check"},
                                                 {"--load", "x", "--no-secrets"}}) {
        const ProgramResult r = tolconf(system, args);
        EXPECT_EQ(r.exitCode, 4) << args[0];
        EXPECT_TRUE(has(r.output, "Usage:")) << r.output;
    }
}

TEST_F(TolconfCommandLine, DumpWithoutAConfigurationSaysSo) {
    // This test writes nothing to other first, so there is no configuration to dump.
    const ProgramResult r = tolconf(other, {"--dump"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(has(r.output, "There is no tolvo.cfg")) << r.output;
}

}  // namespace
