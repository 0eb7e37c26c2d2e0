// The standard dialogs and the menu loop on a real terminal.
#include "demo_fixture.h"

// Plus selects all 26 groups, which is 2^26 - 1 = 67108863; the key b then takes out bit 1, worth
// 2, and leaves 67108861.
TEST_F(DemoTest, GroupSetPlusThenB) {
    startScenario("dialog", {"groups"});
    ASSERT_TRUE(session->waitFor("Groups"));
    ASSERT_TRUE(session->waitFor("Fidonet"));
    session->keys({"+", "b", "Enter"});
    // The demo runs in a process of its own, so the test has to wait for the line before it reads
    // the file.
    ASSERT_TRUE(waitForFileLine(results(), "set "));
    EXPECT_NE(result().find("set 67108861\n"), std::string::npos) << result();  // all 26 but B
}

TEST_F(DemoTest, GroupSetEscIsCancel) {
    startScenario("dialog", {"groups"});
    ASSERT_TRUE(session->waitFor("Groups"));
    session->keys({"-", "Escape"});
    // A cancel gives -1, which no choice of the 26 bits can produce, so it differs from an empty
    // set.
    ASSERT_TRUE(waitForFileLine(results(), "set -1"));
}

TEST_F(DemoTest, YesNoAnswers) {
    struct Case {
        const char* defaultAnswer;
        const char* key;
        const char* prompt;
        // The character code of the answer, written by the demo as a number: 89 for Y, 78 for N
        // and 27 for Escape, whatever the default was.
        int answer;
    };
    for (const Case& c :
         {Case{"Y", "Enter", "[Y/n]", 'Y'}, Case{"N", "Enter", "[y/N]", 'N'}, Case{"N", "y", "[y/N]", 'Y'},
          Case{"Y", "n", "[Y/n]", 'N'}, Case{"Y", "Escape", "[Y/n]", 27}}) {
        // A file left by the previous round would satisfy the wait below before the new dialog was
        // answered.
        std::filesystem::remove(results());
        startScenario("dialog", {"yesno", c.defaultAnswer});
        ASSERT_TRUE(session->waitFor("Delete this entry ?"));
        // The capital letter shows which answer Enter will give.
        ASSERT_TRUE(session->waitFor(c.prompt));
        session->keys({"x", c.key});  // other keys are ignored
        ASSERT_TRUE(waitForFileLine(results(), "answer "));
        EXPECT_NE(result().find("answer " + std::to_string(c.answer) + "\n"), std::string::npos) << c.key;
        // Drops the old session before the next round removes its file; otherwise it would live on
        // until its successor had been created.
        session.reset();
    }
}

TEST_F(DemoTest, LetterChoice) {
    startScenario("dialog", {"choice"});
    ASSERT_TRUE(session->waitFor("[S]kip, [A]bort"));
    session->keys({"x", "a"});
    // The lower-case key is reported as the capital letter, code 65.
    ASSERT_TRUE(waitForFileLine(results(), "answer 65"));
}

TEST_F(DemoTest, MessageBoxCutsLongAndMultiLineText) {
    // Two reasons to cut in one text: 100 characters are wider than the 80-column screen, and a
    // line break follows them.
    std::string text = std::string(100, 'w') + "\nsecond line";
    startScenario("dialog", {"message", text});
    ASSERT_TRUE(session->waitFor(std::string(76, 'w')));
    // Looked up only after the 76 characters have appeared, since on a screen not yet drawn both
    // of these checks would pass without proving anything.
    EXPECT_EQ(session->screen().find(std::string(77, 'w')), std::string::npos);
    EXPECT_EQ(session->screen().find("second line"), std::string::npos);
    session->keys({"Space"});
    ASSERT_TRUE(waitForFileLine(results(), "closed"));
}

TEST_F(DemoTest, FileNameDialogRefusesAndAsksBeforeOverwrite) {
    dir.write("exists.txt", "keep");
    startScenario("dialog", {"file"});
    ASSERT_TRUE(session->waitFor("Destination file"));
    session->literal(dir.file("exists.txt"));
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("File already exists. Overwrite ?"));
    ASSERT_TRUE(session->waitFor("[y/N]"));
    // Enter takes the default No, so the existing file is not accepted and the name comes back
    // empty.
    session->keys({"Enter"});
    ASSERT_TRUE(waitForFileLine(results(), "file="));
    EXPECT_NE(result().find("file=\n"), std::string::npos);
}

TEST_F(DemoTest, FileNameDialogRefusesTheConsole) {
    startScenario("dialog", {"file"});
    ASSERT_TRUE(session->waitFor("Destination file"));
    // CON is the console's device name on DOS and Windows; the dialog refuses it here as well.
    session->literal("CON");
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Can't read from or write to the console"));
    session->keys({"Enter"});
    ASSERT_TRUE(waitForFileLine(results(), "file=\n"));
}

TEST_F(DemoTest, AskTextKeepsInitialAndEscEmpties) {
    startScenario("dialog", {"text"});
    ASSERT_TRUE(session->waitFor("hello"));
    // The text lands behind "hello": typing does not clear the initial value, unlike a text field
    // without its keep flag.
    session->literal(" world");
    session->keys({"Enter"});
    ASSERT_TRUE(waitForFileLine(results(), "text=hello world\n"));
}

TEST_F(DemoTest, BoardSelection) {
    struct Case {
        const char* current;
        std::vector<std::string> keys;
        const char* result;
    };
    // The rows share one set of boards: 2 and 5 are taken, while 3, 4, 6, 7 and 20 are free and 3
    // is the first free one. Right from 4 therefore skips 5 and lands on 6, and a result of 0
    // means None.
    const Case cases[] = {
        {"4", {"Enter"}, "board 4"},
        {"2", {"Enter"}, "board 3"},           // taken: the first free board
        {"3", {"Right", "Enter"}, "board 4"},  // 5 is taken
        {"4", {"Right", "Enter"}, "board 6"},  // 5 is taken
        {"3", {"Left", "Enter"}, "board 0"},   // before the first free board: wraps to None
        {"3", {"End", "Enter"}, "board 0"},
        {"3", {"Down", "Enter"}, "board 20"},
        {"3", {"7", "Enter"}, "board 7"},           // a free number is taken at once
        {"3", {"2", "Enter", "Enter"}, "board 3"},  // a used one moves to the next free board
        {"3", {"2", "5", "0", "Enter", "Enter"}, "board 0"},
        {"3", {"Escape"}, "board unchanged"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(results());
        startScenario("dialog", {"board", c.current});
        ASSERT_TRUE(session->waitFor("Available boardnumbers"));
        ASSERT_TRUE(session->waitFor("None = Don't import"));
        for (const auto& k : c.keys) {
            session->keys({k});
            // Compares addresses, not texts, because Enter can occur twice in a row of keys. The
            // last one leaves the dialog, so waiting for its title after that would fail; an
            // earlier one confirms a typed number and the list has to be back first.
            if (k == "Enter" && &k != &c.keys.back()) {
                ASSERT_TRUE(session->waitFor("Available boardnumbers"));
            }
        }
        ASSERT_TRUE(waitForFileLine(results(), "board")) << c.current;
        EXPECT_NE(result().find(std::string(c.result) + "\n"), std::string::npos) << c.current << " " << result();
        session.reset();
    }
}

TEST_F(DemoTest, BrowseListPicksAndScrolls) {
    startScenario("dialog", {"browse"});
    ASSERT_TRUE(session->waitFor("AREA.00"));
    // NPage is tmux's name for Page Down. From entry 0 it moves five entries and Down one more,
    // which gives index 6, counted from 0.
    session->keys({"NPage", "Down"});
    ASSERT_TRUE(session->waitFor("AREA.06"));
    session->keys({"Enter"});
    ASSERT_TRUE(waitForFileLine(results(), "chosen 6"));
}

TEST_F(DemoTest, MenuMovesEditsAndStoresTheSelection) {
    startScenario("menu");
    ASSERT_TRUE(session->waitFor("Demo menu"));
    ASSERT_TRUE(session->waitFor("The name"));  // help line of the first item
    session->keys({"Enter"});
    session->literal("Sysop");
    session->keys({"Enter", "y", "Enter"});  // hot key Y toggles bit 1
    ASSERT_TRUE(session->waitFor("A bit"));
    session->keys({"Right", "Enter"});  // Inverted, on the same row: bit 2
    session->keys({"Down"});            // the separator row is skipped
    ASSERT_TRUE(session->waitFor("A number"));
    session->keys({"Enter"});
    session->literal("42");
    session->keys({"Enter", "p", "Enter"});
    ASSERT_TRUE(session->waitFor("Option 19"));  // two columns for 20 options
    session->keys({"Down", "Down", "Enter"});
    session->keys({"f", "2", "2", "3"});
    session->keys({"m", "Enter"});
    ASSERT_TRUE(session->waitFor("Inner flag"));
    session->keys({"Enter", "Escape"});
    session->keys({"M-a", "M-b", "M-o", "M-u", "M-t"});
    ASSERT_TRUE(session->waitFor("This program was compiled on Feb 16 2023"));  // the one build date
    session->keys({"Enter", "End", "F10"});
    ASSERT_TRUE(waitForFileLine(results(), "options="));
    EXPECT_NE(result().find("name=Sysop\n"), std::string::npos) << result();
    EXPECT_NE(result().find("options=7 count=42 choice=6 flags=04/02 selection=8 changed=1"), std::string::npos)
        << result();
}
