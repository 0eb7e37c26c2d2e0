// The README's quick start, run as written on a fresh directory with the programs of a `cmake --install` prefix
// only: its first block makes the system directory and the configuration from the installed example, the editing
// step sets the uplink's password; crashmail, as that uplink, sends a bundle; the second block tosses it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "shell_run.h"
#include "support/crashmail.h"
#include "support/crashmail_peer.h"
#include "support/toss_samples.h"

namespace {

const std::string kPrefix = TOLVO_INSTALL_PREFIX;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The ```sh blocks of the README section that begins with heading.
std::vector<std::string> shellBlocks(const std::string& readme, const std::string& heading) {
    std::vector<std::string> blocks;
    std::istringstream in(readme);
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line.starts_with("## ")) {
            inSection = line == heading;
            continue;
        }
        if (!inSection) continue;
        if (!inBlock && line == "```sh") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            blocks.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return blocks;
}

// The block as it runs here: the system directory and the installed files in their test places.
std::string placed(std::string block, const std::string& systemDir) {
    const auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = block.find(from); at != std::string::npos; at = block.find(from, at + to.size()))
            block.replace(at, from.size(), to);
    };
    replaceAll("/srv/ftn", systemDir);
    replaceAll("/usr/share/", kPrefix + "/share/");
    return "set -e\n" + block;
}

TEST(QuickStart, MakesASystemWithTheInstalledProgramsThatTossesItsUplinksBundle) {
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    const std::vector<std::string> blocks = shellBlocks(readFile(TOLVO_SOURCE_DIR "/README.md"), "## First system");
    ASSERT_EQ(blocks.size(), 2u) << "the configuration block and the run block";

    TempDir dir;
    const std::string systemDir = dir.file("srv-ftn");
    // The installed programs only; the editor puts in the password the uplink uses.
    const std::string env = "-u TOLVO PATH=" + shellQuoted(kPrefix + "/bin:/usr/bin:/bin") +
                            " EDITOR=" + shellQuoted("sed -i s/CHANGEME/SECRET/");
    const ShellResult made = runShell(placed(blocks[0], systemDir), env);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_TRUE(has(made.out, "Configuration loaded from")) << made.out;
    for (const char* file : {"tolvo.cfg", "tolvo.ar", "tolvo.nod"})
        EXPECT_TRUE(isRegularFile(systemDir + "/" + file)) << file;

    CrashmailPeer uplink(dir.path() + "/");
    for (const char* body : {"Hello from the uplink", "Second message"})
        ASSERT_EQ(uplink.write(std::string(body).substr(0, 5),
                               {"FROMNAME", "Far Writer", "FROMADDR", "2:280/7", "TONAME", "All", "SUBJECT", body,
                                "AREA", "TEST.ECHO", "ORIGIN", "Far away"},
                               std::string(body) + "\n"),
                  "");
    ASSERT_EQ(uplink.toss(CrashmailSecurity::ignore), "");
    ASSERT_GE(uplink.moveBundlesTo(systemDir + "/inbound/"), 1) << uplink.log();

    const ShellResult run = runShell(placed(blocks[1], systemDir), env + " TOLVO=" + shellQuoted(systemDir));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto stored = jamMessages(systemDir + "/msgbase/testecho");
    ASSERT_EQ(stored.size(), 2u) << run.out;
    EXPECT_TRUE(has(stored[0].text + stored[1].text, "Hello from the uplink"));
    EXPECT_TRUE(listDirectory(systemDir + "/inbound").empty()) << run.out;
    // The log the README points at is there, and tail showed it.
    const std::string log = readFile(systemDir + "/tolvo.log");
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(has(run.out, "TEST.ECHO") || has(log, "TEST.ECHO")) << run.out;
}

}  // namespace
