// The screen layer on a real terminal: size check, margins, glyphs, keys and the way out.
#include <signal.h>

#include <regex>

#include "demo_fixture.h"
#include "setup/screen/console_screen.h"

namespace {

// The background colour of each cell of a capture-pane -e line (-1 for the default).
std::vector<int> backgrounds(const std::string& line) {
    // Gets one entry per visible character, so index x is terminal column x + 1. Escape sequences
    // only change the current colour and add no entry.
    std::vector<int> out;
    int background = -1;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t end = line.find('m', i);
            std::string params = line.substr(i + 2, end - i - 2);
            std::stringstream in(params);
            std::string part;
            std::vector<int> values;
            while (std::getline(in, part, ';')) values.push_back(part.empty() ? 0 : std::stoi(part));
            // A sequence without parameters, ESC[m, means the same as ESC[0m: reset.
            if (values.empty()) values.push_back(0);
            for (size_t k = 0; k < values.size(); ++k) {
                // 40 to 47 give 0 to 7, and the bright 100 to 107 give 8 to 15; the grey margin,
                // code 47, is therefore 7.
                int v = values[k];
                if (v == 0 || v == 49)
                    background = -1;
                else if (v >= 40 && v <= 47)
                    background = v - 40;
                else if (v >= 100 && v <= 107)
                    background = v - 100 + 8;
                else if ((v == 48) && k + 2 < values.size() && values[k + 1] == 5) {
                    background = values[k + 2];
                    // Skips the 5 and the palette index so that they are not read as codes of
                    // their own. The same step for 38 matters as much: in 38;5;44 the 44 is a text
                    // colour and would otherwise set background 4.
                    k += 2;
                } else if (v == 38 && k + 2 < values.size() && values[k + 1] == 5)
                    k += 2;
            }
            i = end + 1;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(line[i]);
        // The first byte of a UTF-8 character tells its length: ▒ starts with E2, so three bytes
        // make one entry. Each character counts as one cell.
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(background);
        i += length;
    }
    return out;
}

// Blank lines are kept, so index n stays terminal row n + 1; a newline at the very end adds no
// extra line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace

// The parameter is the terminal size as width and height.
class SizeTest : public DemoTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SizeTest, SmallerThan80x25IsRefusedWithExitCode1) {
    auto [width, height] = GetParam();
    startScenario("frames", {}, width, height);
    ASSERT_TRUE(session->waitFor("EXIT=1"));
    std::string screen = session->screen();
    EXPECT_NE(screen.find("Your console window isn't big enough!\nIt should be at least 80x25.\nPlease fix that "
                          "before starting Tolconf again..."),
              std::string::npos)
        << screen;
    EXPECT_EQ(result(), "");  // nothing ran
}

// One row short, one column short, and one column short with rows to spare: extra height must not
// make up for missing width.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest, ::testing::Values(std::pair{80, 24}, std::pair{79, 25}, std::pair{79, 30}));

TEST_F(DemoTest, Exactly80x25IsAcceptedAndEndsCleanly) {
    startScenario("frames");
    ASSERT_TRUE(session->waitFor("Outer"));
    session->keys({"Escape"});
    ASSERT_TRUE(waitForFileLine(results(), "restored"));
    // The scenario waits for two keys, one per window, and ends after the second.
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor("EXIT=0"));
    std::string screen = session->screen();
    EXPECT_EQ(screen.find("isn't big enough"), std::string::npos);
    // The space in front matters: a mode that is off is listed as -icanon, which this search does
    // not match.
    EXPECT_NE(screen.find(" icanon"), std::string::npos);
    EXPECT_NE(screen.find(" echo "), std::string::npos);
}

TEST_F(DemoTest, LargerTerminalGetsTheGreyMargin) {
    startScenario("frames", {}, 100, 30);
    ASSERT_TRUE(session->waitFor("Outer"));
    // Passing true keeps the colour sequences in the text, which backgrounds() needs.
    auto rows = splitLines(session->screen(true));
    ASSERT_GE(rows.size(), 27u);
    auto bottom = backgrounds(rows[25]);  // row 26 of the terminal
    // 81 cells, not 80: the margin row runs on under the margin column and fills the corner.
    for (int x = 0; x <= 80; ++x) EXPECT_EQ(bottom.at(size_t(x)), 7) << "row 26 column " << x + 1;
    for (size_t x = 81; x < bottom.size(); ++x) EXPECT_NE(bottom[x], 7) << "row 26 column " << x + 1;
    for (int y = 0; y <= 25; ++y) {
        auto cells = backgrounds(rows[size_t(y)]);
        ASSERT_GT(cells.size(), 80u) << y;
        // Index 80 is the first cell right of the 80-column screen, so the margin is one cell
        // wide.
        EXPECT_EQ(cells[80], 7) << "column 81 row " << y + 1;
        // A captured line can end right after the margin, and then there is no cell 82 to check.
        if (cells.size() > 81) {
            EXPECT_NE(cells[81], 7) << "column 82 row " << y + 1;
        }
    }
    auto below = backgrounds(rows[26]);
    for (int cell : below) EXPECT_NE(cell, 7);
}

TEST_F(DemoTest, FramesShadowsAndControlBytesShowAsGlyphs) {
    startScenario("frames");
    ASSERT_TRUE(session->waitFor("Inner"));
    auto rows = session->lines();
    // Row indexes equal the y values in framesScenario: the outer window starts at 3 and the inner
    // one runs from 8 to 16, which makes 17 rows the least needed.
    ASSERT_GE(rows.size(), 17u);
    // Single frame, title ending at the right corner.
    EXPECT_NE(rows[3].find("┌─────"), std::string::npos) << rows[3];
    EXPECT_NE(rows[3].find(" Outer ┐"), std::string::npos) << rows[3];
    EXPECT_NE(rows[8].find(" Inner ┐"), std::string::npos) << rows[8];
    // Columns 20 to 60 make 41 cells with both corners.
    EXPECT_NE(rows[16].find("└───────────────────────────────────────┘"), std::string::npos) << rows[16];
    EXPECT_NE(rows[5].find("│"), std::string::npos);
    // The bytes 01 1B 07 7F reach the terminal as their glyphs, so "[31m" stays text.
    EXPECT_NE(rows[10].find("tag: ☺←[31mRED•⌂"), std::string::npos) << rows[10];
    // Row 10 again, now with its colour sequences, to show that the text's own red sequence is not
    // among them.
    std::string coloured = splitLines(session->screen(true))[10];
    EXPECT_EQ(coloured.find("\x1b[31m"), std::string::npos);
    // The shadow: two cells right of the inner window and the row below it in dark grey on black.
    EXPECT_NE(coloured.find("\x1b[90m\x1b[40m▒▒"), std::string::npos);
    session->keys({"Escape"});
    ASSERT_TRUE(waitForFileLine(results(), "restored"));
    ASSERT_TRUE(session->waitFor("Outer"));
    EXPECT_EQ(session->screen().find("Inner"), std::string::npos);
}

TEST_F(DemoTest, SigtermDuringAMenuLeavesTheTerminalUsable) {
    startScenario("menu");
    ASSERT_TRUE(waitForFileLine(results(), "pid "));
    // Both waits are needed: the pid is written before the menu is drawn, and the signal has to
    // arrive while the menu is open.
    ASSERT_TRUE(session->waitFor("Demo menu"));
    std::smatch match;
    std::string text = result();
    ASSERT_TRUE(std::regex_search(text, match, std::regex("pid ([0-9]+)")));
    ASSERT_EQ(kill(std::stoi(match[1]), SIGTERM), 0);
    // Exit code 1 shows that the signal was handled; a process ended by SIGTERM's default action
    // gives 128 + 15 = 143 in a shell.
    ASSERT_TRUE(session->waitFor("EXIT=1"));
    std::string screen = session->screen();
    EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-icanon"), std::string::npos);
    EXPECT_EQ(screen.find("Demo menu"), std::string::npos);  // the screen was cleared on the way out
}

TEST_F(DemoTest, KeysArriveAsConsoleCodes) {
    startScenario("keys");
    ASSERT_TRUE(session->waitFor("Keys"));
    struct Case {
        std::string key;
        const char* code;
    };
    // Character keys have the character in the low byte and 00 above it (a is 0061). Function,
    // cursor and Alt keys have 00 in the low byte and their code above it (F10 is 4400).
    const Case cases[] = {
        {"F10", "4400"},     {"F1", "3B00"},      {"a", "0061"},      {"Up", "4800"},      {"Down", "5000"},
        {"Left", "4B00"},    {"Right", "4D00"},   {"PPage", "4900"},  {"NPage", "5100"},   {"Home", "4700"},
        {"End", "4F00"},     {"IC", "5200"},      {"DC", "5300"},     {"BSpace", "0008"},  {"Enter", "000D"},
        {"M-a", "1E00"},     {"M-b", "3000"},     {"C-Left", "7300"}, {"C-Right", "7400"}, {"C-End", "7500"},
        {"C-PPage", "8400"}, {"C-NPage", "7600"}, {"C-y", "0019"},    {"Escape", "001B"},
    };
    std::string expected;
    for (const auto& c : cases) {
        session->keys({c.key});
        expected += std::string("key ") + c.code + "\n";
        // Each key adds one line; the whole file must be what was sent so far.
        EXPECT_TRUE(waitForFileLine(results(), expected)) << c.key << "\n" << result();
    }
    session->keys({"C-c", "Q"});  // Ctrl+C is no key; Q ends
    ASSERT_TRUE(waitForFileLine(results(), "key 0051"));
    // Comparing the whole file proves that Ctrl+C left no line between the last key and Q.
    EXPECT_EQ(result(), expected + "key 0051\n");
    ASSERT_TRUE(session->waitFor("EXIT=0"));
}
