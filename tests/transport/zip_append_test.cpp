#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "outbound_fixture.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "transport/bundles/zip/zip_append.h"

namespace {

namespace fs = std::filesystem;

class ZipAppend : public ::testing::Test {
protected:
    TempDir temp;

    void SetUp() override {
        for (const char* program : {"zip", "unzip", "7zz"}) ASSERT_TRUE(programOnPath(program)) << program;
        fs::create_directory(temp.file("p"));
    }
    // A packet-like file of its own bytes under p/.
    std::string member(const std::string& name, const std::string& text) {
        std::string bytes;
        for (int i = 0; i < 400; ++i) bytes += text + std::to_string(i) + "\r";
        temp.write("p/" + name, bytes);
        return temp.file("p/" + name);
    }
    bool run(const std::vector<std::string>& args) { return runProgram(args, temp.path()).succeeded(); }
    // What Debian's unzip finds in the bundle, member by member, after its own test of every CRC.
    std::vector<std::string> unzipped(const std::string& bundle) {
        EXPECT_TRUE(run({"unzip", "-tqq", bundle})) << "unzip -t fails";
        EXPECT_TRUE(run({"7zz", "t", "-bd", bundle})) << "7zz t fails";
        fs::remove_all(temp.file("x"));
        EXPECT_TRUE(run({"unzip", "-qq", bundle, "-d", temp.file("x")}));
        std::vector<std::string> found;
        for (const std::string& name : sorted(listDirectory(temp.file("x"))))
            found.push_back(name + "=" + std::to_string(temp.read("x/" + name) == temp.read("p/" + name)));
        return found;
    }
};

TEST_F(ZipAppend, BundlesAreReadByUnzipAnd7zip) {
    const std::string bundle = temp.file("000003E6.MO0");
    const std::string a = member("aa000001.pkt", "first"), b = member("aa000002.pkt", "second");
    ASSERT_TRUE(appendToZip(bundle, a).ok());
    ASSERT_TRUE(appendToZip(bundle, b).ok());
    EXPECT_EQ(unzipped(bundle), (std::vector<std::string>{"aa000001.pkt=1", "aa000002.pkt=1"}));

    // A member of the same name is replaced, as zip -j replaces it.
    const std::string again = member("aa000001.pkt", "replaced");
    ASSERT_TRUE(appendToZip(bundle, again).ok());
    EXPECT_EQ(unzipped(bundle), (std::vector<std::string>{"aa000001.pkt=1", "aa000002.pkt=1"}));

    // Debian's zip goes on with it, and it goes on with zip's.
    const std::string c = member("aa000003.pkt", "third"), d = member("aa000004.pkt", "fourth");
    ASSERT_TRUE(run({"zip", "-j", "-q", bundle, c}));
    ASSERT_TRUE(appendToZip(bundle, d).ok());
    EXPECT_EQ(unzipped(bundle),
              (std::vector<std::string>{"aa000001.pkt=1", "aa000002.pkt=1", "aa000003.pkt=1", "aa000004.pkt=1"}));
    EXPECT_EQ(sorted(listDirectory(temp.path())), (std::vector<std::string>{"000003E6.MO0", "p", "x"}));
}

// Refused, as zip refuses them: the bundle keeps its bytes and no temporary copy is left.
TEST_F(ZipAppend, BundlesThatCannotBeExtendedAreLeftAsTheyAre) {
    const std::string a = member("aa000001.pkt", "first");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"sent and truncated by the mailer", ""},
        {"not a zip", std::string(300, 'q')},
        {"cut-off zip", std::string("PK\x03\x04", 4) + std::string(100, '\0')},
    };
    for (const Case& c : cases) {
        temp.write("b.mo0", c.bytes);
        EXPECT_FALSE(appendToZip(temp.file("b.mo0"), a).ok()) << c.what;
        EXPECT_EQ(temp.read("b.mo0"), c.bytes) << c.what;
        EXPECT_EQ(sorted(listDirectory(temp.path())), (std::vector<std::string>{"b.mo0", "p"})) << c.what;
    }
}

}  // namespace
