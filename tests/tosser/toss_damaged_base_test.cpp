// Bases found damaged before the first append of a run are left alone: the mail for a damaged JAM base goes to the
// bad board (for a "Toss /B" once it is repaired), and a damaged Hudson base, which holds the bad board, keeps the
// packet.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/file_handle.h"
#include "toss_system.h"

namespace {

// One way to spoil a base, used as the test parameter. The fixture runs apply on the opened file
// between two tosses, and the test then looks for reason in the log of the second one.
struct Damage {
    const char* name;
    const char* file;  // relative to the system directory
    std::function<void(File&)> apply;
    const char* reason;
};

// Cuts bytes off the end. The ASSERT leaves only this helper, so a failed truncate is recorded but
// the caller carries on.
void truncateBy(File& file, int64_t bytes) { ASSERT_TRUE(file.truncate(file.size() - bytes)); }

// Overwrites in place. The length comes from the view, so bytes containing a NUL must arrive as a
// sized string, not as a bare literal.
void writeAt(File& file, int64_t at, std::string_view bytes) {
    ASSERT_TRUE(file.writeFullyAt(bytes.data(), bytes.size(), at));
}

class DamagedBaseTest : public TossRunTest, public ::testing::WithParamInterface<Damage> {
protected:
    // Two messages in each base, then the damage.
    void SetUp() override {
        TossRunTest::SetUp();
        s.write();
        // Two messages per base are part of the cases: the expected reasons quote this count and
        // the index sizes that follow from it.
        s.dropPacket(
            "inbound/", "00000001.pkt", fromA(),
            {echoMessage("HUDSON.ECHO", "first hudson", kLinkA), echoMessage("JAM.ECHO", "first jam", kLinkA),
             echoMessage("HUDSON.ECHO", "second hudson", kLinkA), echoMessage("JAM.ECHO", "second jam", kLinkA)});
        const ProgramResult r = s.toss();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        File file;
        ASSERT_TRUE(file.open(s.path(GetParam().file), kOpenReadWrite));
        GetParam().apply(file);
        const std::vector<std::string> jamFiles{"msgbase/jamecho.jhr", "msgbase/jamecho.jdt", "msgbase/jamecho.jdx"};
        const std::vector<std::string> hudsonFiles{"msgbase/msghdr.bbs", "msgbase/msgtxt.bbs", "msgbase/msgidx.bbs",
                                                   "msgbase/msgtoidx.bbs", "msgbase/msginfo.bbs"};
        // Taken after the damage, so the comparison is with the damaged bytes and would also catch
        // a repair.
        for (const std::string& name : jam() ? jamFiles : hudsonFiles) before[name] = s.dir.read(name);
        outboundBefore = s.packetMessages("outbound/").size();
        s.dropPacket("inbound/", "00000002.pkt", fromA(), {echoMessage(area(), "after the damage", kLinkA)});
    }
    // The path of the damaged file decides everything else: the area that gets the new mail, the
    // files compared and the outcome expected.
    bool jam() const { return std::string_view(GetParam().file).starts_with("msgbase/jamecho"); }
    const char* area() const { return jam() ? "JAM.ECHO" : "HUDSON.ECHO"; }
    void expectUntouched() const {
        for (const auto& [name, bytes] : before) EXPECT_EQ(s.dir.read(name), bytes) << name;
    }
    std::map<std::string, std::string> before;
    // The first toss may already have left packets, so the test compares counts instead of
    // expecting an empty directory.
    size_t outboundBefore = 0;
};

}  // namespace

TEST_P(DamagedBaseTest, GetsNoAppendAndTheMailIsKept) {
    const ProgramResult r = s.toss();
    const std::string log = readFile(s.path("tolvo.log"));
    EXPECT_TRUE(has(log, GetParam().reason)) << log;
    if (jam()) {
        EXPECT_TRUE(has(log, "JAM base msgbase/jamecho is damaged: ")) << log;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(s.exists("inbound/00000002.pkt"));
        const auto bad = s.hudson(kTestBadBoard);
        // Exactly one: the two earlier messages for this area went into the base while it was
        // intact.
        ASSERT_EQ(bad.size(), 1u);
        EXPECT_TRUE(has(bad[0].text, "after the damage"));
        EXPECT_TRUE(has(bad[0].text, "JAM base damaged"));
        // Not forwarded and no duplicate key: the re-toss from the bad board does both once the base is repaired.
        EXPECT_EQ(s.packetMessages("outbound/").size(), outboundBefore);
    } else {
        EXPECT_TRUE(has(log, "Hudson message base is damaged: ")) << log;
        // Unlike the JAM case, the run itself fails here.
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(s.exists("inbound/00000002.pkt"));
    }
    expectUntouched();
}

// Two JAM index records of 8 bytes make 16: cutting 8 leaves one record against two active
// messages, cutting 3 leaves 13 bytes. Truncating the header file to 1024 + 50 ends it inside the
// first message header, so the last one lies past the end. Two Hudson index records of 3 bytes
// make 6, and cutting 3 leaves one for two headers. The bytes 09 00 are a little-endian 9. Each
// name becomes a test name suffix, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBaseTest,
    ::testing::Values(Damage{"JamSignature", "msgbase/jamecho.jhr", [](File& f) { writeAt(f, 0, "XAM"); },
                             "no JAM signature in the base header"},
                      Damage{"JamShortIndex", "msgbase/jamecho.jdx", [](File& f) { truncateBy(f, 8); },
                             "2 active messages but 1 index records"},
                      Damage{"JamTornIndex", "msgbase/jamecho.jdx", [](File& f) { truncateBy(f, 3); },
                             "the index of 13 bytes is no whole number of records"},
                      Damage{"JamLastHeaderGone", "msgbase/jamecho.jhr",
                             [](File& f) { ASSERT_TRUE(f.truncate(1024 + 50)); }, "outside the header file"},
                      Damage{"HudsonInfoCountsMore", "msgbase/msginfo.bbs",
                             [](File& f) { writeAt(f, 4, std::string("\x09\x00", 2)); },
                             "msginfo.bbs counts 9 messages, msghdr.bbs has 2 headers"},
                      Damage{"HudsonShortIndex", "msgbase/msgidx.bbs", [](File& f) { truncateBy(f, 3); },
                             "msgidx.bbs of 3 bytes does not match 2 headers"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
