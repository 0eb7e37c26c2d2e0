// TolconfW64 on terminals other than the one it was made on: the cursor in insert mode, key
// sequences its TERM does not name, terminals without colours or cursor addressing, a window
// that shrinks while it runs.
#include <regex>
#include <thread>

#include "tolconf_fixture.h"

namespace {

class TolconfTerminal : public TolconfTest {
protected:
    void SetUp() override {
        TestSystem system(systemDir());
        system.writeConfig();
    }
    // Into the SysOp name field (insert mode), its text "Old" typed and Home pressed as the raw bytes.
    void editSysopNameWith(const std::string& homeBytes) {
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" General "));
        keys({"Enter"});
        ASSERT_TRUE(shows("Name of the SysOp"));
        keys({"Enter"});
        type("Old");
        ASSERT_TRUE(shows("Old"));
        session->bytes(homeBytes);
        type("New ");
        keys({"Enter"});
    }
};

TEST_F(TolconfTerminal, CursorIsVisibleInInsertModeInTmux) {
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    EXPECT_EQ(session->paneFormat("#{cursor_flag}"), "0") << "hidden in the menus";
    keys({"Enter"});
    ASSERT_TRUE(shows(" General "));
    keys({"Enter"});
    keys({"Enter"});
    for (int i = 0; i < 100 && session->paneFormat("#{cursor_flag}") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(session->paneFormat("#{cursor_flag}"), "1");
}

TEST_F(TolconfTerminal, KeySequencesTheTerminalTypeDoesNotNameAreNotTakenForEsc) {
    struct Case {
        const char* bytes;
        const char* shown;  // the field after "Old", the key, "New " and Enter
    };
    // TERM says xterm (Home is ESC O H); the terminal sends other forms.
    const Case cases[] = {
        {"1b 5b 31 7e", "New Old"},     // Home as ESC [ 1 ~
        {"1b 5b 48", "New Old"},        // Home as ESC [ H
        {"1b 5b 39 39 7e", "OldNew "},  // no such key: dropped whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        start("env TERM=xterm-256color");
        editSysopNameWith(c.bytes);
        ASSERT_TRUE(shows(c.shown));
        EXPECT_EQ(session->screen().find("[99~"), std::string::npos);
        keys({"Escape", "Escape", "Escape"});
        ASSERT_TRUE(shows("Save changes ?"));
        keys({"n"});
        ASSERT_TRUE(shows("EXIT=0"));
    }
}

TEST_F(TolconfTerminal, TerminalWithoutColoursGetsTheMonochromeScheme) {
    start("env TERM=vt100");
    ASSERT_TRUE(shows("Miscellaneous options"));
    // No background colour in any cell: SGR 40-47, 100-107 or 48.
    const std::string screen = session->screen(true);
    EXPECT_FALSE(std::regex_search(screen, std::regex("[[;](4[0-8]|10[0-7])[;m]"))) << screen;
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
}

TEST_F(TolconfTerminal, TerminalsItCannotDrawOnAreRefused) {
    for (const char* term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        start(std::string("env TERM=") + term);
        ASSERT_TRUE(shows(std::string("This terminal (TERM=") + term + ") cannot show Tolconf"));
        ASSERT_TRUE(shows("EXIT=1"));
    }
}

TEST_F(TolconfTerminal, ShrunkWindowShowsTheSizeMessageUntilLargeEnough) {
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    session->resize(70, 20);
    ASSERT_TRUE(shows("It should be at least 80x25."));
    keys({"Enter"});  // nothing acts on a screen that cannot be seen
    session->resize(80, 25);
    ASSERT_TRUE(shows("Miscellaneous options"));
    EXPECT_EQ(session->screen().find("80x25"), std::string::npos);
    EXPECT_EQ(session->screen().find(" General "), std::string::npos);
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
}

}  // namespace
