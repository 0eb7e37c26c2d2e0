// "Import RA info" and "Import Backbone.NA": they complete the areas tolvo.ar already has, in place.
#include "import_fixture.h"

namespace {

class CompletingImport : public ImportTest {
protected:
    // The four areas cover the ways to be matched: by Hudson board 3, by JAM base, and by tag,
    // where TEST is also the beginning of TESTING. The base SetUp must come first, since run needs
    // its system.
    void SetUp() override {
        ImportTest::SetUp();
        dir.write("areas.bbs", "system\n3 HUDSON.AREA\n!msgbase/jamx JAMX.AREA\n0 TESTING\n0 TEST\n");
        run("Import Areas.BBS", {file("areas.bbs"), {key::enter}});
        for (auto& stored : storedAreas()) ASSERT_FALSE(stored.area.areaName.empty());
    }
    // The comments (and origin lines) as stored, cleared first so that the import fills them.
    std::string withoutComments() {
        // Changes a copy; the test has to write the result back to tolvo.ar itself.
        std::string bytes = dir.read("tolvo.ar");
        const size_t size = areaRecordSize(kMinExportsLimit);
        // Records follow the 50-byte file header. The offsets 55 and 174 and their lengths repeat
        // the layout of AreaRecord and must change with it.
        for (size_t at = 50; at + size <= bytes.size(); at += size) {
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 55), 51, '\0');
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 174), 59, '\0');
        }
        return bytes;
    }
    // Returns a copy read from disk at the time of the call, so it has to be called again after
    // another import. An unknown name fails the test and gives an empty record.
    const AreaRecord area(const char* name) {
        for (const auto& stored : storedAreas())
            if (stored.area.areaName.view() == name) return stored.area;
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F(CompletingImport, MessagesRaOfEachRemoteAccessFormatCompletesTheMatchingAreas) {
    dir.write("tolvo.ar", withoutComments());
    // Records of 128 bytes carry no number of their own: the place counts. The filled one is the
    // third, at 256, and so belongs to board 3, HUDSON.AREA.
    Bytes old(3 * 128);
    old.counted(256, "Ra Board").u8(256 + 42, 1).u16(256 + 48, 20).u8(256 + 50, 0x03).u16(256 + 54, 30);
    old.u16(256 + 60, 100).counted(256 + 66, "RA origin");
    system->config.bbsProgram = 0;
    std::string shown = run("Import RA info", {file("messages.ra"), {key::enter}});
    EXPECT_NE(shown.find("Can't find the requested file."), std::string::npos);
    dir.write("messages.ra", old.data);
    shown = run("Import RA info", {file("messages.ra"), {key::enter}});
    EXPECT_NE(shown.find("1 areas processed"), std::string::npos);
    AreaRecord hudson = area("HUDSON.AREA");
    EXPECT_EQ(hudson.comment.view(), "Ra Board");
    EXPECT_EQ(hudson.originLine.view(), "RA origin");
    EXPECT_EQ(hudson.msgKinds, 1);
    EXPECT_EQ(+hudson.readSec.level, 20);
    EXPECT_EQ(hudson.readSec.flags[0], 0x03);
    EXPECT_EQ(+hudson.writeSec.level, 30);
    EXPECT_EQ(+hudson.sysopSec.level, 100);

    // 2.50: the Hudson area by its area number, the JAM area by its base (case-insensitive), board codes asked.
    dir.write("tolvo.ar", withoutComments());
    // Records of 224 bytes start with a number. The first has 3 and finds the Hudson board; the
    // second has 0 and is found through its path at 145.
    Bytes later(2 * 224);
    later.u16(0, 3).counted(4, "By number").u16(52, 11);
    later.counted(224 + 4, "By base").counted(224 + 145, "MSGBASE/JAMX").u16(224 + 206, 7).u16(224 + 215, 9);
    dir.write("messages.ra", later.data);
    system->config.bbsProgram = 5;
    // The second Enter answers the board code question, which the older format does not ask.
    shown = run("Import RA info", {file("messages.ra"), {key::enter}, {key::enter}});
    EXPECT_NE(shown.find("Also set Board Code?"), std::string::npos);
    EXPECT_NE(shown.find("2 areas processed"), std::string::npos);
    hudson = area("HUDSON.AREA");
    const AreaRecord jam = area("JAMX.AREA");
    EXPECT_EQ(hudson.comment.view(), "By number");
    // The first import stored 20 here, so a level already set is overwritten.
    EXPECT_EQ(+hudson.readSec.level, 11);
    EXPECT_EQ(+hudson.boardCode, 0);
    EXPECT_EQ(jam.comment.view(), "By base");
    EXPECT_EQ(+jam.bbsGroup, 7);
    EXPECT_EQ(+jam.netReplyBoard, 9);
    // The JAM area's record is the second in the file, and 2 is the code it gets.
    EXPECT_EQ(+jam.boardCode, 2);

    // Not a RemoteAccess system: said, the file still asked for, nothing changed.
    const std::string before = dir.read("tolvo.ar");
    // messages.ra is still the good file from above, so the program setting alone must keep the
    // import from changing anything.
    system->config.bbsProgram = 2;
    shown = run("Import RA info", {{key::enter}, file("messages.ra"), {key::enter}});
    EXPECT_NE(shown.find("This function only supports RemoteAccess"), std::string::npos);
    EXPECT_NE(shown.find("0 areas processed"), std::string::npos);
    EXPECT_TRUE(dir.read("tolvo.ar") == before);
}

TEST_F(CompletingImport, BackboneNaGivesEachTagItsOwnLinesDescription) {
    // Covers trailing blanks before CR LF, a tag without an area, a lower-case tag followed by a
    // tab, and a tag without a description.
    dir.write("backbone.na", "TESTING   A longer description   \r\nOTHER x\ntest\tThe short one\nHUDSON.AREA\n");
    const std::string shown = run("Import Backbone.NA", {file("backbone.na"), {key::enter}});
    EXPECT_NE(shown.find("3 descriptions imported"), std::string::npos);
    EXPECT_EQ(area("TESTING").comment.view(), "A longer description");
    EXPECT_EQ(area("TEST").comment.view(), "The short one");
    // Listed without a description: the comment becomes empty, and the line still counts as one of
    // the three.
    EXPECT_EQ(area("HUDSON.AREA").comment.view(), "");
    EXPECT_EQ(area("JAMX.AREA").comment.view(), "JAMX.AREA");  // not listed: left as it was

    const std::string before = dir.read("tolvo.ar");
    // One byte over the limit is enough to have the whole file refused.
    dir.write("backbone.na", std::string(kBackboneLimit + 1, 'x'));
    EXPECT_NE(run("Import Backbone.NA", {file("backbone.na"), {key::enter}}).find("Not enough memory"),
              std::string::npos);
    EXPECT_TRUE(dir.read("tolvo.ar") == before);
}

}  // namespace
