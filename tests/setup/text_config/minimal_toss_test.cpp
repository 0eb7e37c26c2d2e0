// A hand-written text with only what a small system needs becomes a configuration TolvoW64 tosses
// crashmail's packets with.
#include <filesystem>
#include <fstream>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/crashmail.h"
#include "support/toss_samples.h"
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The root is put straight before each name, so it must end in a path separator: a root of "/t/"
// gives "/t/msgbase", but "/t" would give "/tmsgbase". The paths stand in double-quoted TOML
// strings, where a backslash would begin an escape. The three areas differ in storage: one has a
// JAM base, one has Hudson board 10, and PASS.ECHO has neither, so its mail only passes through.
// Tests here depend on the order of the areas, the counts and the keys left out.
std::string minimalText(const std::string& root) {
    return "# A small system: two links, three areas.\n"
           "[addresses]\n"
           "main = \"2:5020/999\"\n"
           "\n"
           "[directories]\n"
           "message_base = \"" +
           root +
           "msgbase\"\n"
           "netmail = \"" +
           root +
           "netmail\"\n"
           "incoming_mail = \"" +
           root +
           "inbound\"\n"
           "outgoing_mail = \"" +
           root +
           "outbound\"\n"
           "\n"
           "[general]\n"
           "sysop_name = \"Test Sysop\"\n"
           "mailer = \"Binkley/Portal of Power\"\n"
           "\n"
           "[message_base]\n"
           "bad_message_board = 1\n"
           "dupl_message_board = 2\n"
           "\n"
           "[logging]\n"
           "log_file_name = \"" +
           root +
           "tolvo.log\"\n"
           "\n"
           "[[node]]\n"
           "system = \"2:5020/1\"\n"
           "packet_pwd = \"cmpw\"\n"  // stored in upper case, as the tosser compares it
           "compression = \"None\"\n"
           "\n"
           "[[node]]\n"
           "system = \"2:5020/2\"\n"
           "compression = \"None\"\n"
           "\n"
           "[[area]]\n"
           "tag = \"JAM.ECHO\"\n"
           "jam_mb_name = \"" +
           root +
           "msgbase/jamecho\"\n"
           "active = true\n"
           "exports = [\"2:5020/1\", \"2:5020/2\"]\n"
           "\n"
           "[[area]]\n"
           "tag = \"HUDSON.ECHO\"\n"
           "board = 10\n"
           "active = true\n"
           "exports = [\"2:5020/1\"]\n"
           "\n"
           "[[area]]\n"
           "tag = \"PASS.ECHO\"\n"
           "active = true\n"
           "exports = [\"2:5020/1\", \"2:5020/2\"]\n";
}

class MinimalText : public TextConfigTest {
protected:
    // One echomail message written by crashwrite as 2:5020/1, put into our inbound under a name of its own.
    void crashwrite(const std::string& area, const std::string& body) {
        // Counted up before use, so the first message gets directory cw1 and number 1. Two calls
        // in one test then never share either.
        ++written_;
        const std::string failed = crashwriteInto(dir.file("cw" + std::to_string(written_)), system.path("inbound/"),
                                                  written_, CrashwriteMessage{area, body});
        // An empty string means success; otherwise it tells what failed. ASSERT returns from this
        // helper only, so the calling test runs on and its later counts fail too.
        ASSERT_EQ(failed, "");
    }
    unsigned written_ = 0;
};

TEST_F(MinimalText, LoadsAndTolvoTossesCrashmailPacketsWithIt) {
    // Without crashmail the test fails instead of being skipped.
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    dir.write("minimal.toml", minimalText(system.root));
    const ProgramResult load = tolconf(system, {"--load", dir.file("minimal.toml")});
    ASSERT_EQ(load.exitCode, 0) << load.output;

    // One message for each kind of area, all waiting in the inbound before a single toss.
    crashwrite("JAM.ECHO", "jam from crashmail");
    crashwrite("HUDSON.ECHO", "hudson from crashmail");
    crashwrite("PASS.ECHO", "passing through");
    const ProgramResult toss = runProgram(system, "TolvoW64", {"Toss"});
    ASSERT_EQ(toss.exitCode, 0) << toss.output;

    // The same path as jam_mb_name in the text. The size is asserted first because jam[0] is read
    // next.
    const auto jam = jamMessages(system.path("msgbase/jamecho"));
    ASSERT_EQ(jam.size(), 1u) << toss.output;
    EXPECT_TRUE(has(jam[0].text, "jam from crashmail"));
    const auto hudson = hudsonMessages(system.path("msgbase/"), 10);
    ASSERT_EQ(hudson.size(), 1u) << toss.output;
    EXPECT_TRUE(has(hudson[0].text, "hudson from crashmail"));
    // Board 1 is the text's bad_message_board.
    EXPECT_TRUE(hudsonMessages(system.path("msgbase/"), 1).empty()) << "nothing on the bad board";
    // JAM.ECHO and PASS.ECHO go on to 2:5020/2; HUDSON.ECHO has no other link.
    const auto out = packetMessages(system.path("outbound/"));
    // All three messages come from 2:5020/1, which is not sent its own mail back: one copy of
    // JAM.ECHO, none of HUDSON.ECHO and one of PASS.ECHO make two.
    ASSERT_EQ(out.size(), 2u) << toss.output;
    // PASS.ECHO has no message base to look in, so its text is sought among the outgoing messages,
    // in whatever order they come.
    const bool passed = std::any_of(out.begin(), out.end(), [](auto& m) { return has(m.text, "passing through"); });
    EXPECT_TRUE(passed);
    EXPECT_TRUE(listDirectory(system.path("inbound/")).empty());
}

TEST_F(MinimalText, KeysLeftOutTakeTheNewConfigurationDefaults) {
    dir.write("minimal.toml", minimalText(system.root));
    ASSERT_EQ(tolconf(system, {"--load", dir.file("minimal.toml")}).exitCode, 0);
    // The dump is made from the stored configuration, so it also shows keys the text never named.
    const ProgramResult dumped = tolconf(system, {"--dump"});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.output;
    EXPECT_TRUE(has(dumped.output, "dupe_detection = true"));
    EXPECT_TRUE(has(dumped.output, "check_pkt_dest = true"));
    EXPECT_TRUE(has(dumped.output, "color_set = 'Winter'"));
    // A new node as the Node Manager makes one: type 2+, active, netmail packed.
    EXPECT_TRUE(has(dumped.output, "capability = 'Type 2+'"));
    EXPECT_TRUE(has(dumped.output, "pack_netm = true"));
    // ZIP is packed and unpacked by the archiver inside the program; the others by Debian's programs.
    const size_t compression = dumped.output.find("[compression]");
    // The opening bracket keeps the search for "[compression]" from matching inside
    // "[decompression]".
    const size_t decompression = dumped.output.find("[decompression]");
    ASSERT_NE(compression, std::string::npos);
    ASSERT_NE(decompression, std::string::npos);
    // If the key were missing from [compression], the search would hit the one in the later
    // section or return npos. Neither is less than the start of [decompression], so the check
    // fails either way.
    EXPECT_LT(dumped.output.find("zip = 'built-in'", compression), decompression) << dumped.output;
    EXPECT_NE(dumped.output.find("zip = 'built-in'", decompression), std::string::npos) << dumped.output;
    EXPECT_TRUE(has(dumped.output, "arj = 'arj a -e -y -i %a %f'")) << dumped.output;
    // Areas are stored by tag.
    EXPECT_LT(dumped.output.find("tag = 'HUDSON.ECHO'"), dumped.output.find("tag = 'JAM.ECHO'"));
}

TEST_F(MinimalText, ReplacesAWholeConfigurationFileByFile) {
    // Starts from a full configuration, so that anything the load fails to replace shows up below.
    writeEverySetting(system);
    dir.write("minimal.toml", minimalText(system.root));
    const ProgramResult load = tolconf(system, {"--load", dir.file("minimal.toml")});
    ASSERT_EQ(load.exitCode, 0) << load.output;
    EXPECT_TRUE(has(load.output, "(3 areas, 2 nodes)")) << load.output;
    // The text has no area defaults and no Pack Manager rules: their files go.
    EXPECT_FALSE(isRegularFile(system.path("tolvo.ard")));
    EXPECT_FALSE(isRegularFile(system.path("tolvo.pck")));
    const ProgramResult dumped = tolconf(system, {"--dump"});
    // Neither string occurs in the minimal text; finding one would mean that old settings outlived
    // the load.
    EXPECT_FALSE(has(dumped.output, "AAA.JAM"));
    EXPECT_FALSE(has(dumped.output, "[pack_manager]"));
    // No work file with .tmp anywhere in its name may stay in the root after the load.
    EXPECT_TRUE(
        listDirectory(system.root, [](std::string_view name) { return has(std::string(name), ".tmp"); }).empty());
}

}  // namespace
