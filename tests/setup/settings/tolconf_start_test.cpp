// The start of TolconfW64: the lock it shares with the other programs, the version check and
// the areas the tosser found.
#include <filesystem>

#include "config/config_old_layout.h"
#include "platform/program_lock.h"
#include "tolconf_fixture.h"

// Each test prepares a system directory, starts the program in a terminal session and judges it by
// the text on its screen and by the files it leaves. Keys are sent after the screen they answer
// has been seen, so that they reach the right question. The lock tests take the lock from the test
// process itself, which then plays the other copy. EXIT=0 on the screen tells that the program has
// ended, and the files are compared after that where an ended run is the point.
TEST_F(TolconfTest, WaitsForTheLockAndEscEnds) {
    TestSystem system(systemDir());
    system.config.activeTimeOut = 0;  // waits until Esc
    system.writeConfig();
    ProgramLock held = tryProgramLock(system.path("msgbase/tolvo.loc"));
    ASSERT_EQ(held.status, ProgramLockStatus::Held);
    start();
    ASSERT_TRUE(shows("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish"));
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
}

TEST_F(TolconfTest, LockTimeOutEndsTheProgram) {
    TestSystem system(systemDir());
    // Any value but 0 is a limit, so the program has to give up without a key; 1 keeps the test
    // short.
    system.config.activeTimeOut = 1;
    system.writeConfig();
    ProgramLock held = tryProgramLock(system.path("msgbase/tolvo.loc"));
    ASSERT_EQ(held.status, ProgramLockStatus::Held);
    start();
    ASSERT_TRUE(shows("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish"));
    ASSERT_TRUE(shows("Another copy did not finish in time. Exiting..."));
    ASSERT_TRUE(shows("EXIT=0"));
}

TEST_F(TolconfTest, LockReleasedWhileWaitingOpensTheMenu) {
    TestSystem system(systemDir());
    system.config.activeTimeOut = 0;
    system.writeConfig();
    // Held through a pointer so that reset() can release the lock in the middle of the test; a
    // plain local would keep it to the end of the scope.
    auto held = std::make_unique<ProgramLock>(tryProgramLock(system.path("msgbase/tolvo.loc")));
    ASSERT_EQ(held->status, ProgramLockStatus::Held);
    start();
    ASSERT_TRUE(shows("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish"));
    held.reset();
    ASSERT_TRUE(shows("Miscellaneous options"));
    // With the menu open the program must hold the lock itself, so a try from here finds it busy.
    EXPECT_EQ(tryProgramLock(system.path("msgbase/tolvo.loc")).status, ProgramLockStatus::Busy);
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
}

TEST_F(TolconfTest, RefusedVersionWritesNothing) {
    TestSystem system(systemDir());
    system.config.versionMinor = 50;
    system.writeConfig();
    // The raw bytes from before the start, so that the comparison at the end notices a change
    // anywhere in the file.
    const std::string before = dir.read("tolvo.cfg");
    start();
    ASSERT_TRUE(shows("tolvo.cfg was not created by Tolconf version 0.90/0.92/0.94/0.96"));
    keys({"Enter"});
    ASSERT_TRUE(shows("EXIT=0"));
    // Printed again after the screen is left, so the reason stays on the terminal.
    EXPECT_NE(session->screen().find("tolvo.cfg was not created by Tolconf version"), std::string::npos);
    EXPECT_EQ(dir.read("tolvo.cfg"), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.ard")));
}

TEST_F(TolconfTest, NewAreasFromTheTosser) {
    struct Case {
        const char* key;
        bool fileKept;
        const char* shown;  // after the answer
    };
    // "n" discards the found areas and their file, "y" goes on to the question for the first area,
    // and Escape puts the matter off with the file kept.
    for (const Case& c : {Case{"n", false, "Miscellaneous options"}, Case{"y", true, "Add this area?"},
                          Case{"Escape", true, "Miscellaneous options"}}) {
        TestSystem system(systemDir());
        system.writeConfig();
        // 130 is 2 x 61 + 8, so the last 8 bytes make no whole entry.
        dir.write("tolvo.bde", std::string(130, 'A'));  // two whole entries and 8 bytes
        start();
        ASSERT_TRUE(shows("Install new areas names found by Tolvo when it was tossing"));
        ASSERT_TRUE(shows("New areas found. Install in AreaManager ?"));
        keys({c.key});
        ASSERT_TRUE(shows(c.shown)) << c.key;
        EXPECT_EQ(std::filesystem::exists(dir.file("tolvo.bde")), c.fileKept) << c.key;
        // After "y" the program is still at its question, so the next round needs a session of its
        // own.
        session.reset();
    }
}

TEST_F(TolconfTest, TwoCopiesOnANewSystemNeverEditAtOnce) {
    // No message base directory yet: the lock is taken in the system directory.
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    // The same directory as the first copy, in a separate terminal, so the two can only meet at
    // the lock.
    TmuxSession second(80, 25, "TOLVO=" + shellQuote(systemDir()) + " " + shellQuote(TOLCONF_W64));
    ASSERT_TRUE(second.waitFor("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish")) << second.screen();
    second.keys({"Escape"});
    ASSERT_TRUE(second.waitFor("EXIT=0"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"n"});
    ASSERT_TRUE(shows("EXIT=0"));
    for (const char* name : {"tolvo.cfg", "tolvo.ar", "tolvo.ard"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name << ": nothing was saved";
}

TEST_F(TolconfTest, AnotherProgramsSaveIsNotOverwrittenUnseen) {
    TestSystem system(systemDir());
    system.writeConfig();
    start();
    editSysopName("Screen Sysop");

    // Written meanwhile by a program that does not take the lock.
    ConfigRecord theirs = system.storedConfig();
    // Eleven characters and the closing null.
    std::memcpy(theirs.sysopName, "Their Sysop", 12);
    writeConfig(theirs);

    // Answering "n" keeps their file and returns to the menu with the edit still pending, which is
    // why "y" can save it below without typing it again.
    saveOverAnotherWrite("n");
    ASSERT_TRUE(shows("Miscellaneous options"));
    EXPECT_EQ(text(readConfig().sysopName), "Their Sysop");
    saveOverAnotherWrite("y");
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_EQ(text(readConfig().sysopName), "Screen Sysop");
}

// A change of the configuration files that a stopped --load left is settled under the lock: completed when
// it has its marker, its work files removed when it has not.
TEST_F(TolconfTest, AStoppedChangeOfTheFilesIsSettledAtTheStart) {
    TestSystem system(systemDir());
    system.writeConfig();
    const std::string old = dir.read("tolvo.cfg");
    system.config.activeTimeOut = 77;
    const ConfigRecord changed = system.storedConfig();
    const std::string next(reinterpret_cast<const char*>(&changed), sizeof changed);
    for (const bool marker : {false, true}) {
        // Both files are laid out anew in each round, because the start settles and removes what
        // the round before had left.
        dir.write("tolvo.cfg", old);
        dir.write("tolvo.cfg.new", next);
        if (marker) dir.write("tolvo.cfg.replace", "replace tolvo.cfg\n");
        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Escape"});
        ASSERT_TRUE(shows("EXIT=0"));
        EXPECT_EQ(dir.read("tolvo.cfg"), marker ? next : old) << marker;
        EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.cfg.new"))) << marker;
        EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.cfg.replace"))) << marker;
        session.reset();
    }
}
