// Names in the netmail directory that look like messages but are no plain files: a FIFO, a symbolic link to a
// message outside, a directory. Every command passes over them with a log line, in time (a FIFO's open would wait
// for a writer), leaves them and the file outside as they are, and handles the real netmails beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_ops.h"
#include "tosser/pack/pack_system.h"

namespace {

const FtnAddress kNode{2, 5020, 1, 0};

struct OddEntry {
    const char* name;
    mode_t type;
};
constexpr OddEntry kOddEntries[] = {{"1.msg", S_IFIFO}, {"2.msg", S_IFLNK}, {"3.msg", S_IFDIR}};

// 4.msg: local netmail for the node, which Pack packs; 5.msg: an empty netmail that every command's pass over the
// directory kills; 2.msg: a link to a local netmail outside, which Pack would pack and mark sent through the link.
void makeSystem(PackSystem& s) {
    s.addNode(kNode);
    s.config().mailOptions |= kMailKillEmptyNetmail;
    s.writeRules({"*"});
    s.write();
    s.writeNetmail(2, {kUs, kNode, kAttrLocal, "outside netmail\r"});
    ASSERT_EQ(::mkdir(s.path("outside").c_str(), 0755), 0);
    ASSERT_TRUE(renameNoReplace(s.path("netmail/2.msg"), s.path("outside/target.msg")));
    ASSERT_EQ(::mkfifo(s.path("netmail/1.msg").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(s.path("outside/target.msg").c_str(), s.path("netmail/2.msg").c_str()), 0);
    ASSERT_EQ(::mkdir(s.path("netmail/3.msg").c_str(), 0755), 0);
    s.writeNetmail(4, {kUs, kNode, kAttrLocal, "real netmail\r"});
    s.writeNetmail(5, {kUs, kNode, 0, ""});
}

TEST(NetmailOddEntries, EveryCommandPassesOverThemAndHandlesTheRealNetmails) {
    for (const char* command : {"Toss", "Scan", "Mgr", "Pack"}) {
        SCOPED_TRACE(command);
        PackSystem s;
        makeSystem(s);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string outside = readFile(s.path("outside/target.msg"));
        const std::string real = readFile(s.path("netmail/4.msg"));

        // A hang is ended after 60 s (exit code 124, or SIGKILL when SIGTERM is not heard) instead of holding the test.
        const ProgramResult r = runProgramUnder({"timeout", "-k", "5", "60"}, s.system, "TolvoW64", {command});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const OddEntry& odd : kOddEntries) {
            EXPECT_TRUE(has(r.output, std::string("Skipping ") + odd.name + ": not a plain file")) << r.output;
            struct stat status {};
            ASSERT_EQ(::lstat(s.path(std::string("netmail/") + odd.name).c_str(), &status), 0) << odd.name;
            EXPECT_EQ(status.st_mode & S_IFMT, odd.type) << odd.name;
        }
        EXPECT_EQ(readFile(s.path("outside/target.msg")), outside);
        EXPECT_FALSE(s.exists("netmail/5.msg")) << r.output;
        if (std::string_view(command) == "Pack") {
            const std::vector<StoredMessage> packed = s.outboundPackets();
            ASSERT_EQ(packed.size(), 1u) << r.output;
            EXPECT_TRUE(has(packed[0].text, "real netmail"));
            EXPECT_FALSE(s.exists("netmail/4.msg"));
        } else {
            EXPECT_EQ(readFile(s.path("netmail/4.msg")), real);
            EXPECT_TRUE(s.outboundPackets().empty());
        }
    }
}

}  // namespace
