// "Max exports" changed on screen: tolvo.ar follows the new record size at the save, so the tosser still
// opens it and keeps every export.
#include <cstring>
#include <filesystem>

#include "config/records/area_record.h"
#include "tolconf_fixture.h"

namespace {

// The export list holds two addresses, far below every limit the tests set, so a changed record
// size gives no reason to drop one. The text ends inside the [[area]] table; a caller can append a
// header such as [system], which closes the area and starts a table of its own.
std::string oneArea(const std::string& root) {
    return "[addresses]\nmain = \"2:5020/999\"\n"
           "[directories]\nmessage_base = \"" +
           root + "msgbase\"\nnetmail = \"" + root + "netmail\"\nincoming_mail = \"" + root +
           "inbound\"\noutgoing_mail = \"" + root +
           "outbound\"\n"
           "[[node]]\nsystem = \"2:5020/1\"\ncompression = \"None\"\n"
           "[[node]]\nsystem = \"2:5020/2\"\ncompression = \"None\"\n"
           "[[area]]\ntag = \"JAM.ECHO\"\njam_mb_name = \"msgbase/jamecho\"\nactive = true\n"
           "exports = [\"2:5020/1\", \"2:5020/2\"]\n";
}

// The record size is a 16-bit number at bytes 48 and 49 of the file, taken in the byte order of
// the machine. A string shorter than 50 bytes gives 0, so an empty or cut-off file fails the
// comparison instead of being read past its end.
uint16_t storedRecordSize(const std::string& areaFile) {
    uint16_t size = 0;
    if (areaFile.size() >= 50) std::memcpy(&size, areaFile.data() + 48, sizeof size);
    return size;
}

class TolconfMaxExports : public TolconfTest {
protected:
    // One whole run of the program, from start to EXIT=0, so the files can be read when it
    // returns. A failed ASSERT leaves only this helper; the calling test goes on.
    void setMaxExports(const std::string& value) {
        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Down"});
        ASSERT_TRUE(shows("System related options"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" System info "));
        ASSERT_TRUE(shows("File handles, colors, buffer sizes"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" Miscellaneous "));
        ASSERT_TRUE(shows("The max number of export addresses"));
        keys({"Enter"});
        // The field may still hold the old value, so it is emptied on both sides of the cursor:
        // three BSpace and DC pairs are enough for up to three digits, such as 100.
        keys({"C-u"});
        for (int i = 0; i < 3; ++i) keys({"BSpace", "DC"});
        type(value);
        keys({"Enter", "Escape", "Escape", "Escape"});
        ASSERT_TRUE(shows("Save changes ?"));
        keys({"y"});
        ASSERT_TRUE(shows("EXIT=0"));
    }
};

TEST_F(TolconfMaxExports, RaisedAndLoweredOnScreenTheTosserStillRuns) {
    TestSystem system(systemDir());
    system.writeConfig();
    dir.write("one.toml", oneArea(systemDir()));
    ProgramResult load = runProgramUnder({}, system, TOLCONF_W64, {"--load", dir.file("one.toml")});
    ASSERT_EQ(load.exitCode, 0) << load.output;
    ASSERT_EQ(storedRecordSize(dir.read("tolvo.ar")), areaRecordSize(64));

    // The limit that tolvo.ar.bak must still be laid out for: 64 in the first pass, when 100 is
    // set, and 100 in the second, when the value goes back to 64.
    unsigned before = 64;
    for (unsigned maxExports : {100u, 64u}) {
        SCOPED_TRACE(maxExports);
        setMaxExports(std::to_string(maxExports));
        EXPECT_EQ(storedRecordSize(dir.read("tolvo.ar.bak")), areaRecordSize(before)) << "the old file kept";
        before = maxExports;
        EXPECT_EQ(readConfig().maxExports, maxExports);
        EXPECT_EQ(storedRecordSize(dir.read("tolvo.ar")), areaRecordSize(maxExports));
        EXPECT_EQ(storedRecordSize(dir.read("tolvo.ard")), areaRecordSize(maxExports));
        TestSystem after(systemDir());
        // system.config still holds the values from before the change, so the record just saved is
        // taken instead.
        after.config = readConfig();
        ProgramResult toss = runProgram(after, "TolvoW64", {"Toss"});
        EXPECT_EQ(toss.exitCode, 0) << toss.output;
        ProgramResult dump = runProgramUnder({}, after, TOLCONF_W64, {"--dump"});
        ASSERT_EQ(dump.exitCode, 0) << dump.output;
        EXPECT_NE(dump.output.find("exports = [ '2:5020/1.0', '2:5020/2.0' ]"), std::string::npos) << dump.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.$$$")));
    }
}

TEST_F(TolconfMaxExports, ChangedByTextTheTosserStillRuns) {
    TestSystem system(systemDir());
    system.writeConfig();
    dir.write("one.toml", oneArea(systemDir()));
    // The first load makes tolvo.ar with room for 128 exports; the second loads over it and must
    // end with records for 64.
    for (unsigned maxExports : {128u, 64u}) {
        SCOPED_TRACE(maxExports);
        dir.write("changed.toml",
                  oneArea(systemDir()) + "[system]\nmax_exports = " + std::to_string(maxExports) + "\n");
        ProgramResult load = runProgramUnder({}, system, TOLCONF_W64, {"--load", dir.file("changed.toml")});
        ASSERT_EQ(load.exitCode, 0) << load.output;
        EXPECT_EQ(storedRecordSize(dir.read("tolvo.ar")), areaRecordSize(maxExports));
        TestSystem after(systemDir());
        after.config = readConfig();
        ProgramResult toss = runProgram(after, "TolvoW64", {"Toss"});
        EXPECT_EQ(toss.exitCode, 0) << toss.output;
    }
}

}  // namespace
