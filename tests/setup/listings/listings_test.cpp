// The nine listings of a small configuration, line by line, and the listing items writing their files.
#include <gtest/gtest.h>

#include <cstring>

#include "common/text/field_text.h"
#include "config/config_options.h"
#include "scripted_keys.h"
#include "setup/listings/listing_menu.h"
#include "setup/listings/listing_texts.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

const std::string kVersion = "Tolconf-Test";
const std::string kStarted = "Mon Jan  4 19:41:56 2027\n";
const std::string kRule(80, '=');
const std::string kDashes(79, '-');
// Seven links, so that the export list does not divide evenly into its three columns.
const FtnAddress kLinks[] = {{2, 5020, 1, 0}, {2, 5020, 2, 0}, {2, 5020, 3, 0}, {2, 5020, 4, 0},
                             {2, 5020, 5, 0}, {2, 5020, 6, 0}, {2, 5020, 7, 0}};

// An active area with neither board nor JAM base, which is what makes it passthrough until the
// caller sets one. Bit 0 of the group mask is group A, bit 1 group B.
std::vector<uint8_t> area(const std::string& name, const std::string& comment, uint32_t groups) {
    std::vector<uint8_t> record(areaRecordSize(kMinExportsLimit), 0);
    AreaRecord& a = areaRecordIn(record);
    a.areaName.set(name);
    a.comment.set(comment);
    a.groupMask = groups;
    a.options = kAreaActive;
    return record;
}

// Three areas, one of each kind: a JAM area with a long name in two groups, a passthrough area and
// a Hudson area with every part filled in. The tests list them from memory; no files are involved.
class Listings : public ::testing::Test {
protected:
    Listings() {
        config.akaList[0].address = {2, 5020, 999, 0};
        config.akaList[1].address = {2, 5020, 1000, 0};
        std::strcpy(config.groupNames[0], "Fidonet");
        std::strcpy(config.groupNames[1], "Local");
        config.badBoard = 5;
        config.netmailBoard[0] = 7;
        std::strcpy(config.netBoardComment[0], "Our netmail");

        auto test = area("TEST.ECHO", "The test echo", 1);
        AreaRecord& t = areaRecordIn(test);
        // The same board as badBoard, on purpose: the Hudson listing has to warn of it.
        t.board = 5;
        t.options |= kAreaUseSeenBy | kAreaNoRescan;
        t.readSec.level = 10;
        // The first and the last flag of the byte, shown as the two marks at the ends of "Flag A".
        t.readSec.flags[0] = 0x81;
        t.originLine.set("Origin here");
        // Bits 0 and 1 stand for the main address and AKA 1, the two that have addresses above.
        t.seenByAkas = 0x3;
        t.maxMsgs = 100;
        auto exports = exportEntriesIn(test, kMinExportsLimit);
        for (size_t i = 0; i < std::size(kLinks); ++i) exports[i] = ExportEntry{kLinks[i], 0};
        // Shown as R before the link, in the area listing and in that of the member.
        exports[0].flags = kExportReadOnly;
        auto longName = area("A.VERY.LONG.AREA.NAME.FOR.TEST", "Long one", 1 | 2);
        areaRecordIn(longName).jamBase.set("msgbase/long");
        // AKA 3 has no address in the configuration, so its origin must be listed as not defined.
        areaRecordIn(longName).originAka = 3;
        // Copies the records, so all changes to them must be made before this line. They are given
        // in name order, the order in which the listings show them.
        in.areas = {longName, area("PT.AREA", "Passing", 2), test};
    }
    // Stands before in, whose initializer names it. Tests change it after that and expect the next
    // listing to follow.
    ConfigRecord config{};
    ListingInput in{config, {}, kMinExportsLimit, {}, std::nullopt, kVersion, kStarted};
};

// kStarted brings its own line feed, so the rule starts a new line. The rule itself has none: the
// trailer supplies it and whatever blank lines the listing adds.
std::string header(const std::string& title, const std::string& trailer) {
    return "\n" + kVersion + "  -  " + title + "  -  " + kStarted + kRule + trailer;
}

TEST_F(Listings, GroupsJamAndPassThroughAreasListTheirAreasWithLongNamesOnTwoLines) {
    // The comment column starts at 26. The long name has 30 characters and cannot fit before it,
    // so its comment moves to a line of its own. The area is in both groups and appears twice;
    // groups without areas are left out.
    EXPECT_EQ(listGroups(in), header("Group configuration", "\n") +
                                  "\nGroup A  Fidonet\n\n"
                                  "A.VERY.LONG.AREA.NAME.FOR.TEST\n" +
                                  std::string(26, ' ') +
                                  "Long one\n"
                                  "TEST.ECHO                 The test echo\n"
                                  "\nGroup B  Local\n\n"
                                  "A.VERY.LONG.AREA.NAME.FOR.TEST\n" +
                                  std::string(26, ' ') +
                                  "Long one\n"
                                  "PT.AREA                   Passing\n");
    // Here the comment stays beside the long name, and it is the JAM path that goes to the second
    // line.
    EXPECT_EQ(listJamBoards(in), header("List of JAM message areas", "\n\n") +
                                     "A.VERY.LONG.AREA.NAME.FOR.TEST Long one\n" + std::string(25, ' ') +
                                     "msgbase/long\n");
    // The long area is missing because of its JAM base, TEST.ECHO because of its board.
    EXPECT_EQ(listPassThroughAreas(in),
              header("List of passthrough areas", "\n\n") + "PT.AREA                    Passing\n");
}

TEST_F(Listings, AreaConfigShowsEveryPartAndSevenExportsInColumnsOfThreeTwoAndTwo) {
    const std::string text = listAreaConfig(in);
    // TEST.ECHO is the last area, so the rest of the text is its block and can be compared whole.
    const std::string test = text.substr(text.find("Area        : TEST.ECHO"));
    // Of the options set, active and seen-by show as A and U; kAreaNoRescan adds no letter. The
    // exports run down the columns, links 1 to 3, then 4 and 5, then 6 and 7, so the first row
    // reads 1, 4, 6.
    const std::string expected = "Area        : TEST.ECHO" + std::string(41, ' ') +
                                 "        Group A\n\n"
                                 "Comment     : The test echo\n"
                                 "Board       : 5\n"
                                 "JAM path    : None\n"
                                 "Board code  : None\n"
                                 "Switches    : A----U--- --\n"
                                 "# Messages  : 100\n"
                                 "RA          :         Read 10      Write 0      SysOp 0    \n"
                                 "              Flag A  \xFE------\xFE     --------     --------\n"
                                 "              Flag B  --------     --------     --------\n"
                                 "              Flag C  --------     --------     --------\n"
                                 "              Flag D  --------     --------     --------\n"
                                 "Origin      : 2:5020/999 (main)\n"
                                 "Origin line : Origin here\n"
                                 "\nSeen by\n\n"
                                 "   Main   : 2:5020/999\n"
                                 "   AKA  1 : 2:5020/1000\n"
                                 "\nExport\n"
                                 "\n R 2:5020/1                   2:5020/4                   2:5020/6                "
                                 "\n   2:5020/2                   2:5020/5                   2:5020/7                "
                                 "\n   2:5020/3                \n"
                                 "\n" +
                                 kDashes + "\n";
    EXPECT_EQ(test, expected);
    EXPECT_NE(text.find("Origin      : <not defined> (AKA 3)\n"), std::string::npos);
    // Position 0 means that the text begins with this header.
    EXPECT_EQ(text.find(header("Area configuration", "\n\nSwitches:  A - Active")), 0u);
    // Without areas the explanation of the switches is still printed, followed by one sentence
    // instead of the blocks.
    in.areas.clear();
    EXPECT_TRUE(listAreaConfig(in).ends_with("           Y - Tiny PATH\n\nThere are no areas defined.\n"));
}

TEST_F(Listings, HudsonBoardsListEveryNumberAndWarnOfOneUsedTwice) {
    const std::string text = listHudsonBoards(in);
    // Unused numbers are listed too, from 1 to 200. Board 5 takes two lines, one for each user,
    // and only the first repeats the column of the area name with its comment.
    EXPECT_EQ(text.find(header("List of Hudson message base boards", "\n\n") + "  1 -\n  2 -\n"), 0u);
    EXPECT_NE(text.find("  4 -\n  5 TEST.ECHO                The test echo\n  5 Bad messages\n  6 -\n"
                        "  7 Netmail Main             Our netmail\n  8 -\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("200 -\n\n--- One or more board numbers have been used more than once.\n"));
    // With the bad messages on a board of their own nothing is used twice, and the listing must
    // end at 200 without the warning.
    config.badBoard = 6;
    EXPECT_TRUE(listHudsonBoards(in).ends_with("199 -\n200 -\n"));
}

TEST_F(Listings, MemberListsTheAreasOfOneNodeOrSaysItHasNone) {
    // Only TEST.ECHO has exports, so it is the only line, with the R of the read-only link and the
    // letter of its group.
    EXPECT_EQ(listMember(in, kLinks[0]),
              header("Active areas for 2:5020/1", "\n\n") +
                  "  Conference               Comment                                        Group\n" + kDashes +
                  "\nR TEST.ECHO                The test echo                                      A\n");
    // The point is an address of its own and does not inherit the areas of 2:5020/1.
    EXPECT_EQ(listMember(in, {2, 5020, 1, 1}),
              header("Active areas for 2:5020/1.1", "\n\n") + "This node is not active for any conference.\n");
}

TEST_F(Listings, NodeConfigHidesPasswordsAndNamesUnknownArchivers) {
    NodeRecord node = sampleNode({2, 5020, 1, 0}, "SECRET");
    node.archiver = 7;  // Custom
    node.options = kNodeActive | kNodeIgnorePassword | kNodeTinySeenBy;
    // Bits 0 and 2, listed as the letters A and C.
    node.groupMask = 0x5;
    node.outStatus = kOutStatusCrashDirect;
    in.nodes = {node};
    const std::string text = listNodeConfig(in);
    // There is one node, so its block reaches to the end of the text.
    const std::string block = text.substr(text.find("System           :"));
    // The packet password has six characters but is shown as eight stars, so the listing does not
    // give its length away. The password that is not set stays blank, and the last line appears
    // because of kNodeIgnorePassword.
    EXPECT_EQ(block,
              "System           : 2:5020/1\n"
              "SysOp            : Node Sysop\n\n"
              "Groups           : AC\n"
              "Write level      : 0\n"
              "Capability       : Type 2+\n"
              "Archiver         : ** unknown **\n"
              "File Att status  : Crash/Direct\n"
              "Switches         : A-------T\n"
              "AreaMgr password : \n"
              "Packet password  : ********\n"
              "\xC8\xCD> Ignore pwd   : Yes\n"
              "\n" +
                  kDashes + "\n");
    // Searches the whole listing, not just the block compared above.
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    in.nodes.clear();
    EXPECT_TRUE(listNodeConfig(in).ends_with("T - Tiny SEEN-BY\n\nThere are no nodes defined.\n"));
}

TEST_F(Listings, GeneralInfoAndPackConfig) {
    std::strcpy(config.sysopName, "Test Sysop");
    config.mailOptions = kMailDupeDetection;
    config.maxPktSizeKb = 350;
    std::strcpy(config.arcCmd[1], "zip -j %a %f");
    const std::string text = listGeneralInfo(in);
    // Looks for pieces instead of the whole text. Sizes and boards left at zero must read "Not
    // defined", while an archiver without a command keeps its line with nothing after the colon.
    for (const char* line :
         {"SysOp Name         : Test Sysop\n\nMailer             : FrontDoor\n",
          "Dup detection      : Yes\nMaximum PKT size   : 350\nMaximum bundle size: Not defined\n",
          "Netmail boards\n\n  Main              : 7\n    Comment         : Our netmail",
          "\nBad messages       : 5\nDuplicate messages : Not defined\n", "Pers. mail path    : Not defined\n",
          "           Default : ARC\n           ARC     : \n           ZIP     : zip -j %a %f\n",
          "           JAR     : \n           GUS     : \n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The rules are passed as lines already read; the listing only numbers them, starting from 1.
    in.packRules = std::vector<std::string>{"ROUTE 2:5020/1 2:*", "DIRECT 2:5020/2"};
    EXPECT_EQ(listPackConfig(in),
              header("Pack Manager", "\n\n") + "  1.   ROUTE 2:5020/1 2:*\n  2.   DIRECT 2:5020/2\n");
}

// The items themselves: on a real system directory, the file the user names, with CR LF line ends.
TEST(ListingItems, WriteTheirFileAndSayWhatTheyCannotRead) {
    TempDir dir;
    TestSystem system(dir.path() + "/");
    // Must be set before writeConfig, so that the stored configuration has it as well.
    system.config.maxExports = kMinExportsLimit;
    system.writeConfig();
    ASSERT_TRUE(writeAreaFile(system, {{.tag = "TEST.ECHO", .board = 3, .comment = "Test"}}));
    // Types the file name and Enter, then the extra keys, which an item needs when it stops at a
    // message. Returns rows 11 and 12 of the screen at each wait, the rows where the message is
    // looked for.
    const auto runItem = [&](std::string_view label, const std::string& file, std::vector<uint16_t> more = {}) {
        Screen screen;
        UiSettings settings;
        settings.systemDirectory = system.root;
        UiContext ui(screen, std::move(settings));
        std::vector<uint16_t> keys = typed(file);
        keys.push_back(key::enter);
        keys.insert(keys.end(), more.begin(), more.end());
        ScriptedKeys scripted(screen, keys);
        runListingItem(ui, ListingContext{system.root, system.config}, label);
        EXPECT_EQ(scripted.left(), 0u);
        std::string shown;
        for (size_t n = 0; n < scripted.waits(); ++n)
            shown += rowText(scripted.seen(n), 11) + rowText(scripted.seen(n), 12);
        return shown;
    };
    runItem("List JAM boards", "jam.txt");
    runItem("List Hudson boards", "hudson.txt");
    const std::string hudson = dir.read("hudson.txt");
    EXPECT_NE(hudson.find("\r\n  3 TEST.ECHO                Test\r\n"), std::string::npos);
    // The listing has blank lines, so a line feed written without its CR would show up as two in a
    // row.
    EXPECT_EQ(hudson.find("\n\n"), std::string::npos);  // every line feed has its CR
    // The only area is on Hudson board 3, so the JAM listing consists of the header alone: the end
    // of the rule and one blank line.
    EXPECT_TRUE(dir.read("jam.txt").ends_with("=\r\n\r\n"));
    // No tolvo.pck: said, and the file stays empty.
    EXPECT_NE(runItem("List pack config", "pack.txt", {key::enter}).find("Can't open tolvo.pck"), std::string::npos);
    EXPECT_EQ(dir.read("pack.txt"), "");
}

}  // namespace
