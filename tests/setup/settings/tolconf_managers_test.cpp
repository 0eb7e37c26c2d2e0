// The Area Manager and the Node Manager on a terminal: areas and nodes made and changed on the
// screen, read back through the record layer, and tossed into by TolvoW64 from crashmail's packets.
#include <filesystem>

#include "common/text/base_name.h"
#include "config/records/record_file.h"
#include "managers/managers_fixture.h"
#include "platform/directory.h"
#include "support/crashmail.h"
#include "support/toss_samples.h"
#include "tolconf_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string systemText(const std::string& root) {
    return "[addresses]\nmain = \"2:5020/999\"\n[directories]\n"
           "message_base = \"" +
           root + "msgbase\"\nnetmail = \"" + root +
           "netmail\"\n"
           "incoming_mail = \"" +
           root + "inbound\"\noutgoing_mail = \"" + root +
           "outbound\"\n"
           "[general]\nsysop_name = \"Test Sysop\"\nmailer = \"Binkley/Portal of Power\"\n"
           "[message_base]\nbad_message_board = 1\ndupl_message_board = 2\n"
           "[logging]\nlog_file_name = \"" +
           root +
           "tolvo.log\"\n"
           "[[node]]\nsystem = \"2:5020/1\"\npacket_pwd = \"CMPW\"\ncompression = \"None\"\n"
           "[[node]]\nsystem = \"2:5020/2\"\ncompression = \"None\"\n";
}

std::vector<FtnAddress> nodeAddresses(const std::vector<NodeRecord>& nodes) {
    std::vector<FtnAddress> addresses;
    for (const NodeRecord& node : nodes) addresses.push_back(node.node);
    return addresses;
}

class TolconfManagers : public TolconfTest {
protected:
    void loadSystem() {
        for (const char* sub : {"msgbase", "netmail", "inbound", "outbound"})
            std::filesystem::create_directories(systemDir() + sub);
        dir.write("system.toml", systemText(systemDir()));
        TestSystem system(systemDir());
        const ProgramResult load = runProgramAt(system, TOLCONF_W64, {"--load", dir.file("system.toml")});
        ASSERT_EQ(load.exitCode, 0) << load.output;
    }
    // In the area editor of a new area: the name, then the two links in the export list.
    void nameAndLinks(const std::string& name) {
        keys({"Enter"});
        type(name);
        keys({"Enter"});
        ASSERT_TRUE(shows(name));
        keys({"e", "Enter"});
        ASSERT_TRUE(shows(" Nodes "));
        for (const char* node : {"2:5020/2", "2:5020/1"}) {
            keys({"IC"});
            ASSERT_TRUE(shows("Insert node"));
            type(node);
            keys({"Enter"});
            ASSERT_TRUE(shows(node));
        }
        keys({"Escape"});
        ASSERT_TRUE(shows("2:5020/1 2:5020/2"));  // the export row, sorted
    }
};

TEST_F(TolconfManagers, AreasAndNodesEditedOnScreenAreWhatTheTosserRoutesBy) {
    ASSERT_TRUE(std::filesystem::exists(kCrashmail)) << "crashmail is required (Debian package crashmail)";
    loadSystem();
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"a"});  // Area manager
    keys({"Enter"});
    ASSERT_TRUE(shows("**** Empty ****"));

    // A pass-through area (the defaults' board type), a JAM area and a Hudson area, each linked to both nodes.
    keys({"IC"});
    ASSERT_TRUE(shows("Name of the area (echo tag)"));
    nameAndLinks("PASS.ECHO");
    keys({"Escape"});
    ASSERT_TRUE(shows(" 1/1"));

    keys({"IC"});
    ASSERT_TRUE(shows("Name of the area (echo tag)"));
    nameAndLinks("JAM.ECHO");
    keys({"j", "Enter"});
    type(systemDir() + "msgbase/jamecho");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" 1/2"));

    keys({"IC"});
    ASSERT_TRUE(shows("Name of the area (echo tag)"));
    nameAndLinks("HUDSON.ECHO");
    keys({"b", "Enter"});
    ASSERT_TRUE(shows("None"));
    keys({"Home", "Enter"});  // the first free board: 1 and 2 are the bad and duplicate boards
    ASSERT_TRUE(shows("3   "));
    keys({"Escape"});
    ASSERT_TRUE(shows(" 1/3"));

    // A global change of "# Messages" for group A.
    keys({"F3"});
    ASSERT_TRUE(shows("Comment describing the area"));  // the name is not among what a global change copies
    keys({"m", "Enter"});
    type("500");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" Groups "));
    keys({"a", "Enter"});
    ASSERT_TRUE(shows("3 of 3 selected records changed"));
    keys({"Enter"});

    // A copy of the current area under another name, then deleted again.
    keys({"End"});
    ASSERT_TRUE(shows("PASS.ECHO"));
    keys({"F6"});
    ASSERT_TRUE(shows("Name of the area (echo tag)"));
    keys({"Enter"});
    type("COPY.ECHO");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" 1/4"));
    ASSERT_TRUE(shows("COPY.ECHO"));
    keys({"DC"});
    ASSERT_TRUE(shows("Delete this entry ?"));
    keys({"y"});
    ASSERT_TRUE(shows(" 1/3"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Area (conference) configuration"));  // back in the main menu

    // A node added and deleted again in the Node Manager.
    keys({"n", "Enter"});
    ASSERT_TRUE(shows(" 1/2"));
    keys({"IC"});
    ASSERT_TRUE(shows("Name of the SysOp"));
    keys({"Down", "Enter"});
    type("2:5020/3");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" 3/3"));
    keys({"DC"});
    ASSERT_TRUE(shows("Delete this entry (also in export lists in the AreaMgr) ?"));
    keys({"y"});
    ASSERT_TRUE(shows(" 2/2"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Save changes in node setup ?"));
    keys({"y"});
    ASSERT_TRUE(shows("Connected systems configuration"));
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));

    const auto areas = storedAreas(systemDir(), kMinExportsLimit);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].tag, "HUDSON.ECHO");
    EXPECT_EQ(areas[0].board, 3);
    EXPECT_EQ(areas[1].tag, "JAM.ECHO");
    EXPECT_EQ(areas[1].jamBase, systemDir() + "msgbase/jamecho");
    EXPECT_EQ(areas[1].board, 0);
    EXPECT_EQ(areas[2].tag, "PASS.ECHO");
    for (const StoredArea& a : areas) {
        EXPECT_EQ(a.maxMsgs, 500) << a.tag;
        EXPECT_EQ(a.exports, (std::vector<FtnAddress>{{2, 5020, 1, 0}, {2, 5020, 2, 0}})) << a.tag;
    }
    EXPECT_EQ(nodeAddresses(storedNodes(systemDir())), (std::vector<FtnAddress>{{2, 5020, 1, 0}, {2, 5020, 2, 0}}));

    // crashmail's packets from 2:5020/1: stored where the areas say, and sent on to 2:5020/2.
    const std::pair<const char*, const char*> messages[] = {
        {"JAM.ECHO", "jam from crashmail"}, {"HUDSON.ECHO", "hudson from crashmail"}, {"PASS.ECHO", "passing through"}};
    unsigned serial = 0;
    for (const auto& [area, body] : messages) {
        ++serial;
        ASSERT_EQ(crashwriteInto(dir.file("cw" + std::to_string(serial)), systemDir() + "inbound/", serial,
                                 CrashwriteMessage{area, body}),
                  "");
    }
    TestSystem system(systemDir());
    const ProgramResult toss = runProgram(system, "TolvoW64", {"Toss"});
    ASSERT_EQ(toss.exitCode, 0) << toss.output;
    const auto jam = jamMessages(systemDir() + "msgbase/jamecho");
    ASSERT_EQ(jam.size(), 1u) << toss.output;
    EXPECT_TRUE(has(jam[0].text, "jam from crashmail"));
    const auto hudson = hudsonMessages(systemDir() + "msgbase/", 3);
    ASSERT_EQ(hudson.size(), 1u) << toss.output;
    EXPECT_TRUE(has(hudson[0].text, "hudson from crashmail"));
    EXPECT_TRUE(hudsonMessages(systemDir() + "msgbase/", 1).empty()) << "nothing on the bad board";
    const auto out = packetMessages(systemDir() + "outbound/");
    EXPECT_EQ(out.size(), 3u) << toss.output;  // every area goes on to 2:5020/2
}

}  // namespace

namespace {

// "AreaMgr defaults" edited on the screen is saved in tolvo.ard, and a new area of the next run is made from it:
// a JAM MB name directory makes JAM the board type, and the new area's base is named after its tag there.
TEST_F(TolconfManagers, AreaDefaultsMakeTheNextNewArea) {
    loadSystem();
    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    keys({"a", "a", "a"});
    ASSERT_TRUE(shows("Default settings used for new areas"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" AreaMgr defaults "));
    keys({"Enter"});  // the first item to edit: the JAM MB name directory
    type(systemDir() + "msgbase");
    keys({"Enter", "Escape", "Escape", "Escape"});
    ASSERT_TRUE(shows("Save changes ?"));
    keys({"y"});
    ASSERT_TRUE(shows("EXIT=0"));
    {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(systemDir(), RecordFileKind::areaDefaults, {kMinExportsLimit, false}),
                  RecordFileStatus::ok);
        ASSERT_TRUE(file.readRecord(0));
        EXPECT_EQ(file.areaRecord().board, kDefaultBoardJam);
        EXPECT_EQ(file.areaRecord().jamBase.view(), systemDir() + "msgbase/");
        EXPECT_TRUE(file.closeRecordFile());
    }
    session.reset();

    start();
    ASSERT_TRUE(shows("Miscellaneous options"));
    keys({"a", "Enter"});
    ASSERT_TRUE(shows("**** Empty ****"));
    keys({"IC", "Enter"});
    type("NEW.FROM.DEFAULTS");
    keys({"Enter", "Escape"});
    ASSERT_TRUE(shows(" 1/1"));
    keys({"Escape"});
    ASSERT_TRUE(shows("Area (conference) configuration"));
    keys({"Escape"});
    ASSERT_TRUE(shows("EXIT=0"));
    const auto areas = storedAreas(systemDir(), kMinExportsLimit);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].jamBase, baseNameFromTag(systemDir() + "msgbase/", "NEW.FROM.DEFAULTS"));
    EXPECT_EQ(areas[0].board, 0);
}

}  // namespace
