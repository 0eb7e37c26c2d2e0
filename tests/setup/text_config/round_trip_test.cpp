// --dump then --load gives the same files byte for byte, and the text says what users know.
#include <sys/stat.h>

#include <cstring>

#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class RoundTrip : public TextConfigTest {
protected:
    void SetUp() override { writeEverySetting(system); }
};

TEST_F(RoundTrip, EveryFileComesBackByteForByteInAnEmptyDirectory) {
    // Only the file at dumpPath() is needed here, not the returned text.
    dump();
    const ProgramResult load = tolconf(other, {"--load", dumpPath()});
    ASSERT_EQ(load.exitCode, 0) << load.output;
    const auto original = configFiles(system.root);
    const auto loaded = configFiles(other.root);
    for (const char* name : kConfigFileNames) {
        // A missing file reads as empty, so without this check two missing files would count as
        // equal.
        ASSERT_FALSE(original.at(name).empty()) << name;
        EXPECT_EQ(loaded.at(name), original.at(name)) << name;
    }
}

TEST_F(RoundTrip, ADumpOfTheLoadedFilesIsTheSameText) {
    const std::string first = dump();
    ASSERT_EQ(tolconf(other, {"--load", dumpPath()}).exitCode, 0);
    // Without a file name --dump prints the text, so the program's output can be compared with the
    // first dump directly.
    const ProgramResult second = tolconf(other, {"--dump"});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(second.output, first);
}

TEST_F(RoundTrip, ValuesAreShownAsTheMenusShowThem) {
    const std::string text = dump();
    // The part after the dash is the fakenet 20999, which the fixture gives to the first AKA.
    EXPECT_TRUE(has(text, "main = '2:5020/999.0-20999'")) << text;
    EXPECT_TRUE(has(text, "mailer = 'Binkley/Portal of Power'"));
    EXPECT_TRUE(has(text, "bbs_program = 'RemoteAccess >= 2.50'"));
    EXPECT_TRUE(has(text, "message_base = 'msgbase/'"));  // relative to the system directory, as stored
    EXPECT_TRUE(has(text, "enable_trace = false"));
    EXPECT_TRUE(has(text, "enable_ping = true"));
    EXPECT_TRUE(has(text, "'2:5020/2.0 r/o'"));
    // The area stores only the number 3; the text shows the address in akaList[3], 21:1/2.
    EXPECT_TRUE(has(text, "origin_aka = '21:1/2.0'"));
    EXPECT_TRUE(has(text, "netmail_flo_status = 'Crash/Direct'"));
    // The stored value is 1700000000 seconds since 1970, written as UTC, so the time zone of the
    // machine does not matter.
    EXPECT_TRUE(has(text, "last_tossed = 2023-11-14T22:13:20Z"));
    EXPECT_TRUE(has(text, "'2:280/* VIA 2:280/0'"));
    // Areas by tag and nodes by address, whatever order the files hold them in.
    EXPECT_LT(text.find("tag = 'AAA.JAM'"), text.find("tag = 'BBB.HUDSON'"));
    // These two differ only in the point number, so the order has to take points into account.
    EXPECT_LT(text.find("system = '2:5020/2.0'"), text.find("system = '2:5020/2.1'"));
    EXPECT_TRUE(has(text, "unnamed = [")) << "reserved bytes set in the fixture";
}

TEST_F(RoundTrip, TheDumpFileIsForItsOwnerOnly) {
    dump();
    struct stat st {};
    ASSERT_EQ(::stat(dumpPath().c_str(), &st), 0);
    // The mask removes the file type bits from st_mode. Mode 0600 matters because the text holds
    // passwords in the clear, as the next line shows.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(has(readFile(dumpPath()), "PKTPW"));
}

TEST_F(RoundTrip, WithoutSecretsTheStoredPasswordsAreKept) {
    // The three strings are a node's packet password, its manager password and an uplink's
    // password, so both nodes and uplinks are covered.
    const std::string text = dump({"--no-secrets"});
    EXPECT_FALSE(has(text, "PKTPW"));
    EXPECT_FALSE(has(text, "mgrpass"));
    EXPECT_FALSE(has(text, "UPSECRET"));
    // Loading into the same system must change no byte: a password absent from the text is taken
    // from the stored files, not cleared.
    const auto before = configFiles(system.root);
    const ProgramResult load = tolconf(system, {"--load", dumpPath()});
    ASSERT_EQ(load.exitCode, 0) << load.output;
    EXPECT_EQ(configFiles(system.root), before);

    // Where nothing is stored the passwords stay empty.
    ASSERT_EQ(tolconf(other, {"--load", dumpPath()}).exitCode, 0);
    EXPECT_FALSE(has(readFile(other.path("tolvo.nod")), "PKTPW"));
    EXPECT_FALSE(has(readFile(other.path("tolvo.cfg")), "UPSECRET"));
}

TEST_F(RoundTrip, CheckWritesNothing) {
    dump();
    const ProgramResult check = tolconf(other, {"--load", dumpPath(), "--check"});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(has(check.output, "valid (3 areas, 3 nodes)")) << check.output;
    // configFiles has an entry for each name even where no file exists, so empty bytes stand for a
    // file that was not written.
    for (const auto& [name, bytes] : configFiles(other.root)) EXPECT_TRUE(bytes.empty()) << name;
}

TEST_F(TextConfigTest, AnOlderSmallerConfigurationIsDumpedAsTheSetupProgramReadsIt) {
    // 8192 bytes, the main address at its old place.
    std::string bytes(8192, '\0');
    // 94 goes with the 0.94 among the versions that the refusal in the next test lists.
    bytes[1] = 94;
    const uint16_t address[] = {2, 280, 1, 0};
    // Four 16-bit numbers, zone, net, node and point, make 2:280/1.0 at offset 46; all other bytes
    // but the version stay zero.
    std::memcpy(bytes.data() + 46, address, sizeof address);
    dir.write("tolvo.cfg", bytes);
    const ProgramResult r = tolconf(system, {"--dump"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "main = '2:280/1.0'")) << r.output;
}

TEST_F(TextConfigTest, AConfigurationOfAnotherVersionIsRefused) {
    // The record has its full size, so it is the version number 36 that gets it refused and not a
    // short file.
    std::string bytes(kConfigRecordSize, '\0');
    bytes[1] = 36;
    dir.write("tolvo.cfg", bytes);
    const ProgramResult r = tolconf(system, {"--dump"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(has(r.output, "tolvo.cfg was not created by Tolconf version 0.90/0.92/0.94/0.96")) << r.output;
}

}  // namespace
