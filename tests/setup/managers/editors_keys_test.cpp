// The Area Manager and Node Manager driven by scripted keys on a real system directory; what
// they leave is read back through the record layer.
#include "common/text/base_name.h"
#include "config/records/bad_echo_list.h"
#include "managers_fixture.h"
#include "platform/directory.h"
#include "scripted_keys.h"
#include "setup/area_manager/area_manager.h"
#include "setup/area_manager/netmail_board_editor.h"
#include "setup/area_manager/old_layout_copy.h"
#include "setup/node_manager/node_manager.h"
#include "setup/settings/setup_files.h"

namespace {

class EditorKeys : public ManagersScreenTest {
protected:
    std::vector<uint16_t> keysOf(std::initializer_list<std::vector<uint16_t>> parts) {
        std::vector<uint16_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    bool areaManager(const std::vector<uint16_t>& keys, NewAreaInstall install = NewAreaInstall::skip) {
        ScriptedKeys source(screen, keys);
        const bool saved =
            runAreaManager(ui, AreaManagerSetup{system.config, defaults.bytes, systemDir(), maxExports(), install});
        EXPECT_EQ(source.left(), 0u);
        return saved;
    }
    bool nodeManager(const std::vector<uint16_t>& keys) {
        ScriptedKeys source(screen, keys);
        const bool saved = runNodeManager(ui, NodeManagerSetup{system.config, systemDir(), maxExports()});
        EXPECT_EQ(source.left(), 0u);
        return saved;
    }
};

// A new area with Hudson as the board type takes the lowest board no area, system board or
// netmail board has: boards 1-5 are areas', 6 is the bad board, so 7.
TEST_F(EditorKeys, InsertedHudsonAreaTakesTheLowestFreeBoardAndItsSortedPlace) {
    system.config.badBoard = 6;
    writeAreas({{"A.ONE", 1}, {"B.TWO", 2}, {"C.THREE", 3}, {"D.FOUR", 4}, {"E.FIVE", 5}});
    defaults.record().board = kDefaultBoardHudson;
    // Ins, the name edited (Enter, text, Enter), Esc leaves the editor, Esc the manager.
    EXPECT_TRUE(areaManager(keysOf({{key::ins, key::enter}, typed("BB.NEW"), {key::enter, key::esc, key::esc}})));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 6u);
    EXPECT_EQ(areas[1].tag, "B.TWO");
    EXPECT_EQ(areas[2].tag, "BB.NEW");
    EXPECT_EQ(areas[2].board, 7);
}

TEST_F(EditorKeys, RenameToAUsedNameAsksAndDiscarding) {
    writeAreas({{"ALPHA"}, {"BETA"}});
    // Enter edits ALPHA; its name becomes BETA; leaving asks, and "Y" drops the change.
    areaManager(keysOf({{key::enter, key::enter},
                        std::vector<uint16_t>(5, key::backspace),
                        typed("BETA"),
                        {key::enter, key::esc, 'y', key::esc}}));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].tag, "ALPHA");
}

TEST_F(EditorKeys, DeletedAreaGoesWithItsJamFilesOnly) {
    std::filesystem::create_directories(system.path("msgbase"));
    for (const char* name : {"gone.jdx", "gone.jhr", "gone.jdt", "gone.jlr", "kept.jhr"})
        dir.write(std::string("msgbase/") + name, "x");
    writeAreas({{"GONE", 0, system.path("msgbase/gone")}, {"KEPT", 0, system.path("msgbase/kept")}});
    // Del on GONE: "Delete this entry ?" Y, "Delete JAM files of this area ?" Y, "Delete empty path ?" N.
    EXPECT_TRUE(areaManager({key::del, 'y', 'y', 'n', key::esc}));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].tag, "KEPT");
    EXPECT_EQ(listDirectory(system.path("msgbase")), std::vector<std::string>{"kept.jhr"});
}

// tolvo.bde is cut only after the installed areas are on disk, and keeps the entries not reached.
TEST_F(EditorKeys, NewAreasFromTheTosserAreOfferedOneByOne) {
    writeAreas({{"OLD"}});
    BadEchoList found;
    ASSERT_TRUE(addBadEcho(found, "FIRST.NEW", addr(2, 5020, 1), 0));
    ASSERT_TRUE(addBadEcho(found, "SECOND.NEW", addr(2, 5020, 2), 0));
    ASSERT_TRUE(addBadEcho(found, "THIRD.NEW", addr(2, 5020, 3), 0));
    ASSERT_TRUE(writeBadEchoList(newAreasPath(systemDir()), found));
    // FIRST: added (Y, the editor left with Esc); SECOND: skipped (N); THIRD: Esc, kept for later.
    EXPECT_TRUE(areaManager({'y', key::esc, 'n', key::esc, key::esc}, NewAreaInstall::offer));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].tag, "FIRST.NEW");
    EXPECT_EQ(areas[0].exports, std::vector{addr(2, 5020, 1)});
    const BadEchoList left = readBadEchoList(newAreasPath(systemDir()));
    ASSERT_EQ(left.entries.size(), 1u);
    EXPECT_STREQ(left.entries[0].tag, "THIRD.NEW");
}

// The node leaves every export list at once: also when the Node Manager is then left without saving.
TEST_F(EditorKeys, DeletedNodeLeavesTheExportListsEvenUnsaved) {
    writeNodes({addr(2, 5020, 1), addr(2, 5020, 2)});
    writeAreas({{"A", 0, "", {addr(2, 5020, 1), addr(2, 5020, 2)}}, {"B", 0, "", {addr(2, 5020, 2)}}});
    // Right to 2:5020/2, Del, Y; Esc, "Save changes in node setup ?" N.
    EXPECT_FALSE(nodeManager({key::right, key::del, 'y', key::esc, 'n'}));
    EXPECT_EQ(readNodes().size(), 2u);
    const auto areas = readAreas();
    EXPECT_EQ(areas[0].exports, std::vector{addr(2, 5020, 1)});
    EXPECT_TRUE(areas[1].exports.empty());
}

TEST_F(EditorKeys, GlobalChangeByZoneMaskCountsTheNodesOfThatZone) {
    writeNodes({addr(1, 1, 1), addr(2, 5020, 1), addr(2, 5030, 7), addr(3, 1, 1)});
    // F3, mask "2:*", in the template "Write level" (Down x5 to it... via its hot key W), 55, Esc; the summary; F10.
    const std::vector<uint16_t> keys = keysOf({{key::f3},
                                               typed("2:*"),
                                               {key::enter, 'W', key::enter},
                                               typed("55"),
                                               {key::enter, key::esc, key::enter, key::f10}});
    EXPECT_TRUE(nodeManager(keys));
    const auto nodes = readNodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].writeLevel, 0);
    EXPECT_EQ(nodes[1].writeLevel, 55);
    EXPECT_EQ(nodes[2].writeLevel, 55);
    EXPECT_EQ(nodes[3].writeLevel, 0);
}

TEST_F(EditorKeys, NewNodeTakesTheDefaultArchiverAndItsSortedPlace) {
    writeNodes({addr(2, 5020, 1), addr(2, 5020, 9)});
    system.config.defCompression = 0xFF;  // None
    // Ins, "System" (hot key S is SysOp Name first, then System): Down to it, Enter, the address.
    EXPECT_TRUE(
        nodeManager(keysOf({{key::ins, key::down, key::enter}, typed("2:5020/5"), {key::enter, key::esc, key::f10}})));
    const auto nodes = readNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].node, addr(2, 5020, 5));
    EXPECT_EQ(nodes[1].archiver, 0xFF);
    EXPECT_EQ(nodes[1].options & (kNodeActive | kNodePackNetmail), kNodeActive | kNodePackNetmail);
    EXPECT_EQ(nodes[1].capability, kNodeType2Plus);
}

}  // namespace

namespace {

// The netmail board of one AKA in the area editor: its board and message base settings land in
// that AKA's entries of the netmail board table, and nowhere else.
TEST_F(EditorKeys, NetmailBoardEditedAsAnAreaChangesOnlyItsAkasEntries) {
    std::strcpy(system.config.netBoardComment[3], "Netmail of AKA 3");
    system.config.badBoard = 1;
    const ConfigRecord before = system.config;
    ScriptedKeys source(
        screen,
        keysOf({{'m', key::enter}, typed("250"), {key::enter, 'b', key::enter, key::home, key::enter, key::esc}}));
    EXPECT_TRUE(editNetmailBoard(ui, system.config, 3, [] { return UsedBoards{}.set(1); }));
    EXPECT_EQ(source.left(), 0u);
    EXPECT_NE(rowText(source.seen(0), 3).find("Area name    Netmail AKA 3"), std::string::npos)
        << rowText(source.seen(0), 3);
    EXPECT_EQ(system.config.netBoardMsgs[3], 250);
    EXPECT_EQ(system.config.netmailBoard[3], 2);  // board 1 is the bad board
    EXPECT_STREQ(system.config.netBoardComment[3], "Netmail of AKA 3");
    ConfigRecord expected = before;
    expected.netBoardMsgs[3] = 250;
    expected.netmailBoard[3] = 2;
    EXPECT_EQ(std::memcmp(&expected, &system.config, sizeof expected), 0);
}

}  // namespace

namespace {

// "BBS info" has the items of the BBS program; the Users choice changes its two bits of bbsAttr only.
TEST_F(EditorKeys, BbsInfoFollowsTheBbsProgramAndUsersKeepsTheOtherBits) {
    writeAreas({{"RA.AREA"}});
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(systemDir(), RecordFileKind::areas, {maxExports(), true}), RecordFileStatus::ok);
        ASSERT_TRUE(file.readRecord(0));
        file.areaRecord().bbsAttr = kBbsEchoInfo | kBbsDeletes;
        ASSERT_TRUE(file.writeRecord(0));
        ASSERT_TRUE(file.closeRecordFile());
    }
    system.config.bbsProgram = 0;  // RemoteAccess < 2.00
    // Enter edits; B twice reaches "BBS info"; U the Users choice, Down to "Handles only"; Esc three times.
    ScriptedKeys source(screen, {key::enter, 'b', 'b', key::enter, 'u', key::enter, key::down, key::enter, key::esc,
                                 key::esc, key::esc});
    EXPECT_TRUE(runAreaManager(ui, AreaManagerSetup{system.config, defaults.bytes, systemDir(), maxExports()}));
    EXPECT_EQ(source.left(), 0u);
    bool echoInfoShown = false;
    for (size_t n = 0; n < source.waits(); ++n)
        for (int y = 0; y < kScreenHeight; ++y)
            echoInfoShown |= rowText(source.seen(n), y).find("EchoInfo") != std::string::npos;
    EXPECT_TRUE(echoInfoShown);
    RecordFile file;
    ASSERT_EQ(file.openRecordFile(systemDir(), RecordFileKind::areas, {maxExports(), false}), RecordFileStatus::ok);
    ASSERT_TRUE(file.readRecord(0));
    EXPECT_EQ(file.areaRecord().bbsAttr, kBbsEchoInfo | kBbsDeletes | kBbsAliasesAllowed | kBbsForceHandles);
    EXPECT_TRUE(file.closeRecordFile());
}

}  // namespace

namespace {

// With JAM as the defaults' board type a new area's base is made in the defaults' directory from
// the tag typed in the editor, and a copy gets a base of its own.
TEST_F(EditorKeys, NewJamAreaAndItsCopyGetBasesOfTheirOwnNamedAfterTheirTags) {
    writeAreas({});
    const std::string directory = system.path("msgbase/");
    defaults.record().board = kDefaultBoardJam;
    defaults.record().jamBase.set(directory);
    // Ins, the name, Esc: inserted. F6 copies it, the name edited, Esc.
    EXPECT_TRUE(areaManager(keysOf({{key::ins, key::enter},
                                    typed("NEW.JAM"),
                                    {key::enter, key::esc, key::f6, key::enter},
                                    typed("NEW.JAM2"),
                                    {key::enter, key::esc, key::esc}})));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].jamBase, baseNameFromTag(directory, "NEW.JAM"));
    EXPECT_EQ(areas[1].tag, "NEW.JAM2");
    EXPECT_EQ(areas[1].jamBase, baseNameFromTag(directory, "NEW.JAM2"));
    EXPECT_NE(areas[0].jamBase, areas[1].jamBase);
    EXPECT_EQ(areas[0].board, 0);
}

}  // namespace

namespace {

// F8: an area moved to the active list gains the node, one moved out loses it, written at once.
TEST_F(EditorKeys, AreasOfANodeMovedBetweenTheListsAreWrittenAtOnce) {
    writeNodes({addr(2, 5020, 2)});
    writeAreas({{"LINKED", 0, "", {addr(2, 5020, 1), addr(2, 5020, 2)}}, {"OTHER", 0, "", {addr(2, 5020, 1)}}});
    // F8; Ins opens the non-active areas, Enter takes OTHER; Del moves LINKED (the first) out; Esc; Esc leaves.
    EXPECT_FALSE(nodeManager({key::f8, key::ins, key::enter, key::del, key::esc, key::esc}));
    const auto areas = readAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].exports, std::vector{addr(2, 5020, 1)});
    EXPECT_EQ(areas[1].exports, (std::vector{addr(2, 5020, 1), addr(2, 5020, 2)}));  // at its sorted place
}

}  // namespace

namespace {

// Left after a change with "AutoExport for Tolvo 1.02 format" set, both managers write their list in the 1.02
// layout there; naming the system directory itself writes nothing there and says so.
TEST_F(EditorKeys, ChangedListsAreCopiedInTheOldLayout) {
    writeAreas({{"A.ECHO", 0, "", {addr(2, 5020, 1)}}, {"B.ECHO"}});
    writeNodes({addr(2, 5020, 1), addr(2, 5020, 2)});
    std::filesystem::create_directories(system.path("old"));
    std::strcpy(system.config.aeOldCfgPath, system.path("old/").c_str());
    EXPECT_TRUE(areaManager({key::right, key::del, 'y', key::esc}));
    EXPECT_TRUE(nodeManager({key::right, key::del, 'y', key::f10}));
    const std::string areas = readFile(system.path("old/tolvo.ar"));
    const std::string nodes = readFile(system.path("old/tolvo.nod"));
    ASSERT_EQ(areas.size(), 50u + kOldAreaRecordSize);
    EXPECT_EQ(areas.substr(50 + offsetof(AreaRecord, areaName), 6), "A.ECHO");
    ASSERT_EQ(nodes.size(), 50u + kOldNodeRecordSize);

    std::strcpy(system.config.aeOldCfgPath, systemDir().c_str());
    ScriptedKeys source(screen, {key::del, 'y', key::esc, key::enter});
    EXPECT_TRUE(runAreaManager(ui, AreaManagerSetup{system.config, defaults.bytes, systemDir(), maxExports()}));
    bool said = false;
    for (size_t n = 0; n < source.waits(); ++n)
        for (int y = 0; y < kScreenHeight; ++y)
            said |= rowText(source.seen(n), y)
                        .find(
                            "AutoExport for Tolvo 1.02 format should be set to another "
                            "directory") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(readAreas().empty());  // the list itself was saved
}

}  // namespace
