// TolconfW64 creates and saves tolvo.cfg; the tosser accepts what it wrote.
#include <sys/stat.h>

#include <filesystem>

#include "config/config_defaults.h"
#include "config/config_options.h"
#include "tolconf_fixture.h"

namespace {

void makeDirectories(const std::string& root, std::initializer_list<const char*> names) {
    for (const char* name : names) std::filesystem::create_directories(root + name);
}

}  // namespace

// One session visits menus with different kinds of items, and the record is saved only after the
// last Escape and the y. The checks then go in three stages: the fields of the saved record, the
// tosser run with it, and a dump and load into another directory. Each shows() waits for the
// screen to follow, so that the next key reaches the menu it is meant for.
TEST_F(TolconfTest, FreshDirectoryEditedThroughTheMenusAndSaved) {
    makeDirectories(systemDir(), {"msgbase", "netmail", "in", "out"});
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));

    // Addresses: the main address with a fakenet, and AKA 1.
    keys({"Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
    ASSERT_TRUE(shows("Main address and AKA's 1-15"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Addresses 1 "));
    keys({"Enter"});
    // The part after the dash is the fakenet number: it ends up in akaList[0].fakenet as 100,
    // apart from the address itself.
    type("2:280/5555-100");
    keys({"Enter", "Down"});
    ASSERT_TRUE(shows("AKA  zone:net/node[.point][-fakenet]"));
    keys({"Enter"});
    type("2:280/5556.7");
    keys({"Enter"});
    ASSERT_TRUE(shows("2:280/5556.7"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Main address and AKA's 1-15"));

    // General: a text and a choice.
    keys({"Home", "Enter"});
    ASSERT_TRUE(shows(" General "));
    keys({"Enter"});
    type("Jan Sysop");
    keys({"Enter", "Down"});
    ASSERT_TRUE(shows("Mailer used"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Binkley/Portal of Power"));
    // Three steps down from the first entry, value 0, reach the entry stored as 3, which
    // cfg.mailer is checked for.
    keys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(shows("Binkley/Portal of Power"));
    keys({"Escape"});
    ASSERT_TRUE(shows("General options"));

    // Mgr options: a yes/no and a number.
    keys({"Down", "Down", "Down"});
    ASSERT_TRUE(shows("Mgr related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Mgr options "));
    keys({"Enter", "Down", "Down", "Down"});
    ASSERT_TRUE(shows("Default number of messages rescanned"));
    keys({"Enter"});
    type("250");
    keys({"Enter"});
    ASSERT_TRUE(shows("250"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Mgr related options"));

    // Ping/trace: an inverted yes/no.
    keys({"Down"});
    ASSERT_TRUE(shows("Ping/trace related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Enable the PING function"));
    // Ping is on in a new record, with kPingBitNoPing clear. Enter turns the item to no, which
    // sets the bit, so pingEnabled() gives false.
    keys({"Enter"});
    keys({"Escape"});
    ASSERT_TRUE(shows("Ping/trace related options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Miscellaneous options"));

    // System info: the directories and a board-free number item of another menu.
    keys({"Down"});
    ASSERT_TRUE(shows("System related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" System info "));
    keys({"Down"});
    ASSERT_TRUE(shows("Various path names"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Directories "));
    // The names must stand in the order of the menu's items, since Down moves to the next one
    // after each entry: message base, netmail, inbound, outbound. The path is typed without a
    // final slash and shown with one, the form the record checks expect too.
    for (const char* name : {"msgbase", "netmail", "in", "out"}) {
        keys({"Enter"});
        type(systemDir() + name);
        keys({"Enter", "Down"});
        ASSERT_TRUE(shows(systemDir() + name + "/"));
    }
    keys({"Escape"});
    ASSERT_TRUE(shows("Various path names"));
    keys({"Up"});
    ASSERT_TRUE(shows("File handles, colors, buffer sizes"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    keys({"Down", "Down", "Down"});
    ASSERT_TRUE(shows("How long Tolvo should wait"));
    keys({"Enter"});
    type("30");
    keys({"Enter"});
    keys({"Escape"});
    ASSERT_TRUE(shows("File handles, colors, buffer sizes"));
    keys({"Escape"});
    ASSERT_TRUE(shows("System related options"));

    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("EXIT=0"));

    ConfigRecord cfg = readConfig();
    EXPECT_EQ(cfg.versionMajor, 0);
    EXPECT_EQ(cfg.versionMinor, 94);
    EXPECT_EQ(cfg.akaList[0].address, (FtnAddress{2, 280, 5555, 0}));
    EXPECT_EQ(cfg.akaList[0].fakenet, 100);
    EXPECT_EQ(cfg.akaList[1].address, (FtnAddress{2, 280, 5556, 7}));
    EXPECT_EQ(text(cfg.sysopName), "Jan Sysop");
    EXPECT_EQ(cfg.mailer, 3);
    EXPECT_EQ(cfg.defRescanSize, 250);
    EXPECT_EQ(cfg.activeTimeOut, 30);
    EXPECT_EQ(cfg.mgrOptions & kMgrKeepRequests, kMgrKeepRequests);
    EXPECT_FALSE(pingEnabled(cfg));
    EXPECT_EQ(cfg.pingOptions & kPingBitNoPing, kPingBitNoPing);  // stored inverted
    EXPECT_EQ(text(cfg.messageBasePath), systemDir() + "msgbase/");
    EXPECT_EQ(text(cfg.netmailPath), systemDir() + "netmail/");
    EXPECT_EQ(text(cfg.inboundPath), systemDir() + "in/");
    EXPECT_EQ(text(cfg.outboundPath), systemDir() + "out/");
    // What a new record holds and nobody edited.
    EXPECT_EQ(cfg.colorSet, 1);
    EXPECT_EQ(cfg.logMask, 0x007F);
    EXPECT_TRUE(std::filesystem::exists(dir.file("tolvo.ard")));
    EXPECT_EQ(dir.read("tolvo.ard").substr(0, 5), "Tolvo");

    TestSystem system(systemDir());
    system.config = cfg;  // the file as TolconfW64 left it is what the tosser reads
    ProgramResult about = runProgram(system, "TolvoW64", {"About"});
    EXPECT_EQ(about.exitCode, 0) << about.output;
    ProgramResult toss = runProgram(system, "TolvoW64", {"Toss"});
    EXPECT_EQ(toss.exitCode, 0) << toss.output;

    // The text form carries what the setup program made: dumped and loaded into an empty directory, the files
    // come back byte for byte.
    const std::string textFile = dir.file("system.toml");
    ProgramResult dump = runProgramUnder({}, system, TOLCONF_W64, {"--dump", textFile});
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    TempDir other;
    TestSystem empty(other.path());
    ProgramResult load = runProgramUnder({}, empty, TOLCONF_W64, {"--load", textFile});
    ASSERT_EQ(load.exitCode, 0) << load.output;
    // Compared inside EXPECT_TRUE so that a difference does not print two binary files into the
    // failure message.
    EXPECT_TRUE(other.read("tolvo.cfg") == dir.read("tolvo.cfg"));
    EXPECT_TRUE(other.read("tolvo.ard") == dir.read("tolvo.ard"));
}

namespace {

// directory_iterator gives the entries in no fixed order; sorting lets two listings be compared
// directly.
std::vector<std::string> fileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(TolconfTest, FailedWriteLeavesTheOldFileAndSaysSo) {
    TestSystem system(systemDir());
    system.writeConfig();
    const std::string before = dir.read("tolvo.cfg");
    // Taken after writeConfig(), so the list holds only what was there before the program ran; a
    // left-over tolvo.cfg.new or a new tolvo.ard would make the final comparison fail.
    const auto namesBefore = fileNames(dir.path());
    // Files may grow to 8 KB only: the 18432 bytes of tolvo.cfg do not fit, tolvo.ard does.
    start("prlimit --fsize=8192");
    editSysopName("Another Sysop");
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("Can't write " + systemDir() + "tolvo.cfg.new: File too large"));
    keys({"Enter"});
    // Back in the menus with the edit kept; giving up is the user's word.
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"n"});
    // Answering n does not clear the failed write: the program still ends with exit code 1. A save
    // refused for a missing main address and then given up with n ends with 0, as
    // NoSaveWithoutTheMainAddress checks.
    ASSERT_TRUE(shows("The configuration was not saved completely."));
    ASSERT_TRUE(shows("EXIT=1"));
    EXPECT_EQ(dir.read("tolvo.cfg"), before);
    // No temporary left behind, and no other file written when tolvo.cfg was not.
    EXPECT_EQ(fileNames(dir.path()), namesBefore);
}

TEST_F(TolconfTest, FailedSaveKeepsTheEditsForAnotherTry) {
    TestSystem system(systemDir());
    system.writeConfig();
    start();
    editSysopName("Second Try");
    // Something in the way of tolvo.cfg: the rename over it fails.
    std::filesystem::remove(dir.file("tolvo.cfg"));
    std::filesystem::create_directories(dir.file("tolvo.cfg/in-the-way"));
    // The tolvo.cfg that was read at the start is gone, so the program takes this for a write by
    // another program and asks before overwriting.
    saveOverAnotherWrite("y");
    ASSERT_TRUE(shows("Can't replace " + systemDir() + "tolvo.cfg: Is a directory"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Miscellaneous options"));
    std::filesystem::remove_all(dir.file("tolvo.cfg"));
    // The directory is gone, but so is the first file, so the question comes a second time. The
    // edit must still be in memory: nothing is typed again before this save.
    saveOverAnotherWrite("y");
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_EQ(text(readConfig().sysopName), "Second Try");
    EXPECT_TRUE(std::filesystem::exists(dir.file("tolvo.ard")));
}

// Both cases start from the same hand-made record in the old layout, change only the directory for
// the copy, and save. The record must come out in the new layout either way; the copy in the old
// layout is written only when its directory is not the system directory, where it would have the
// name of tolvo.cfg itself.
TEST_F(TolconfTest, OldLayoutUpgradedAndItsCopyWrittenWhereTheSettingSays) {
    struct Case {
        const char* copyDir;  // relative to the system directory; "" = the system directory itself
        bool copyWritten;
    };
    for (const Case& c : {Case{"old", true}, Case{"", false}}) {
        std::filesystem::remove(dir.file("tolvo.cfg"));
        std::filesystem::create_directories(systemDir() + "old");
        // 8192 bytes of version 0/93: the main address at 46 and its netmail board at 206.
        std::string old(8192, '\0');
        // Byte 0 is the major version and byte 1 the minor one, so 0 and 93 mark the old layout.
        // Whatever is not set below stays zero.
        old[1] = 93;
        const AkaEntry main{FtnAddress{2, 280, 5555, 0}, 0};
        std::memcpy(old.data() + 46, &main, sizeof main);
        const uint16_t board = 42;
        std::memcpy(old.data() + 206, &board, sizeof board);
        std::memcpy(old.data() + 338, "Old Sysop", 9);
        dir.write("tolvo.cfg", old);

        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Down", "Down"});
        ASSERT_TRUE(shows("Import or export configuration information"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" Import/export "));
        keys({"End"});
        ASSERT_TRUE(shows("Automatically create GoldEd"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" AutoExport "));
        keys({"Down"});
        ASSERT_TRUE(shows("CHANGE SOMETHING IN AREAMGR AND NODEMGR"));
        keys({"Enter"});
        const std::string target = systemDir() + c.copyDir;
        type(target);
        keys({"Enter"});
        ASSERT_TRUE(shows(" AutoExport "));
        keys({"Escape"});
        ASSERT_TRUE(shows("Automatically create GoldEd"));
        keys({"Escape"});
        ASSERT_TRUE(shows("Import or export configuration information"));
        keys({"Escape"});
        ASSERT_TRUE(shows("Save changes ?"));
        keys({"y"});
        if (!c.copyWritten) {
            // The copy is refused with a message but the save itself stands, hence EXIT=0 and the
            // same checks of the new record for this case.
            ASSERT_TRUE(shows("AutoExport for Tolvo 1.02 format should be set to another directory"));
            keys({"Enter"});
        }
        ASSERT_TRUE(shows("EXIT=0"));
        // start() builds a new session before it lets go of the old one, so the old one is ended
        // here first.
        session.reset();

        ConfigRecord cfg = readConfig();
        EXPECT_EQ(cfg.versionMinor, 94);
        EXPECT_EQ(cfg.akaList[0].address, main.address);
        EXPECT_EQ(cfg.netmailBoard[0], board);
        EXPECT_EQ(text(cfg.sysopName), "Old Sysop");
        // The stored path ends in a single slash: "old" gets one added, while for "" the target is
        // systemDir(), which already has it.
        EXPECT_EQ(text(cfg.aeOldCfgPath), target.back() == '/' ? target : target + "/");
        const std::string copy = dir.read("old/tolvo.cfg");
        if (c.copyWritten) {
            ASSERT_EQ(copy.size(), 8192u);
            // The copy has the old size and offsets, but its minor version is 94, not the 93 of
            // the file it came from.
            EXPECT_EQ(copy[1], 94);
            EXPECT_EQ(std::memcmp(copy.data() + 46, &main, sizeof main), 0);
            EXPECT_EQ(std::memcmp(copy.data() + 206, &board, sizeof board), 0);
            // Both passes look for the copy in the same place. Without this removal the second
            // would find the first one's file and fail its check that nothing is there.
            std::filesystem::remove(dir.file("old/tolvo.cfg"));
        } else {
            EXPECT_TRUE(copy.empty());
        }
    }
}

TEST_F(TolconfTest, TypedNonAsciiIsStoredInCodePage437) {
    TestSystem system(systemDir());
    system.writeConfig();
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" General "));
    keys({"Enter"});
    keys({"Enter"});
    type("J\xc3\xb6rg \xe2\x82\xac");  // "Jörg €": the euro sign has no code
    ASSERT_TRUE(shows("That character has no code in code page 437"));
    keys({"BSpace", "Enter", "Escape", "Escape", "Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("EXIT=0"));
    // The two UTF-8 bytes c3 b6 are stored as the single byte 94, and nothing of the euro sign
    // remains. In such literals a letter from a to f right after the escape would become part of
    // it; the r here does not.
    EXPECT_EQ(text(readConfig().sysopName), "J\x94rg");
    ProgramResult dump = runProgramUnder({}, system, TOLCONF_W64, {"--dump"});
    EXPECT_NE(dump.output.find("sysop_name = 'J\xc3\xb6rg'"), std::string::npos) << dump.output;
}

TEST_F(TolconfTest, NoSaveWithoutTheMainAddress) {
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    // Nothing was edited, yet leaving asks about saving, because there is no tolvo.cfg yet. With y
    // the save is refused and the program returns to the menus; n then ends it with no file made.
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("The main address is not defined"));
    keys({"Enter"});
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"n"});
    ASSERT_TRUE(shows("EXIT=0"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.cfg")));
}

TEST_F(TolconfTest, SavesKeepThePreviousGenerations) {
    TestSystem system(systemDir());
    std::memcpy(system.config.sysopName, "Name 0", 7);
    system.writeConfig();
    // Each save moves the files one generation back. After the first, tolvo.cfg holds Name 1 and
    // tolvo.cfg.bak Name 0; after the fourth, Names 3, 2 and 1 are in bak, bak2 and bak3, and Name
    // 0 has dropped out, as there is no bak4.
    for (int n = 1; n <= 4; ++n) {
        start();
        editSysopName("Name " + std::to_string(n));
        keys({"Escape"});
        ASSERT_TRUE(shows("Save changes ?"));
        keys({"y"});
        ASSERT_TRUE(shows("EXIT=0"));
    }
    auto sysopIn = [&](const std::string& name) {
        ConfigRecord cfg{};
        std::string bytes = dir.read(name);
        std::memcpy(&cfg, bytes.data(), std::min(bytes.size(), sizeof cfg));
        return text(cfg.sysopName);
    };
    EXPECT_EQ(sysopIn("tolvo.cfg"), "Name 4");
    EXPECT_EQ(sysopIn("tolvo.cfg.bak"), "Name 3");
    EXPECT_EQ(sysopIn("tolvo.cfg.bak2"), "Name 2");
    EXPECT_EQ(sysopIn("tolvo.cfg.bak3"), "Name 1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.cfg.bak4")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("tolvo.ard.bak")));
}
