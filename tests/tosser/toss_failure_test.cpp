// Runs that do not end normally: a mail bomb, and a disk that fills up in the middle of a packet. Whatever was
// committed before stays; the packet that failed stays in the inbound directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "toss_system.h"

namespace {

// TolvoW64 Toss with every file limited to limitKb kilobytes (writes beyond fail with EFBIG).
ProgramResult tossWithFileLimit(const TossSystem& s, unsigned limitKb) {
    const std::string script =
        "trap '' XFSZ; ulimit -f " + std::to_string(limitKb) + "; exec '" + programPath("TolvoW64") + "' Toss";
    const std::string outputPath = s.path(".limited-output");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || chdir(s.system.root.c_str()) != 0) _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("TOLVO", s.system.root.c_str(), 1);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = readFile(outputPath);
    return result;
}

TEST_F(TossRunTest, MailBombStopsTheRunWithExitCodeFive) {
    s.config().maxNetMsgs = 10;
    s.write();
    // The local packet goes first and is committed; the bomb in inbound is not.
    s.dropPacket("localpkt/", "00000001.pkt", fromA(), {echoMessage("HUDSON.ECHO", "before", kLinkA)});
    std::vector<PackedMessageSample> bomb;
    for (int i = 0; i < 12; ++i) bomb.push_back(netMessage(kLinkA, kUs, "Test Sysop", "bomb " + std::to_string(i)));
    s.dropPacket("inbound/", "00000002.pkt", fromA(), bomb);

    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 5) << r.output;
    EXPECT_TRUE(has(r.output, "Max # net msgs per packet exceeded in packet from 2:5020/1"));
    EXPECT_TRUE(has(r.output, "Mail bomb protection"));
    EXPECT_TRUE(has(r.output, "Exiting with errorlevel 5\n")) << r.output;
    EXPECT_TRUE(s.exists("inbound/00000002.pkt.mailbomb"));
    EXPECT_FALSE(s.exists("inbound/00000002.pkt"));
    EXPECT_TRUE(s.msgFiles("netmail/").empty()) << "nothing of the bombed packet is committed";
    EXPECT_EQ(s.hudson(10).size(), 1u);
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "Netmail: 0,  Personal: 0,  Hudson: 1,  JAMbase: 0"));
}

TEST_F(TossRunTest, WriteFailureInAPacketKeepsItAndWhatEarlierPacketsCommitted) {
    s.config().mailOptions &= static_cast<uint16_t>(~kMailDupeDetection);  // its file is larger than the limit
    s.write();
    s.dropPacket("localpkt/", "00000001.pkt", fromA(),
                 {echoMessage("HUDSON.ECHO", "small one", kLinkA), echoMessage("JAM.ECHO", "small two", kLinkA)});
    PackedMessageSample big = echoMessage("HUDSON.ECHO", std::string(40000, 'x'), kLinkA);
    big.subject = "big";
    s.dropPacket("inbound/", "00000002.pkt", fromA(), {echoMessage("JAM.ECHO", "before the big one", kLinkA), big});

    const ProgramResult r = tossWithFileLimit(s, 24);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, " write error\n") || has(r.output, "File validate error\n")) << r.output;
    EXPECT_TRUE(s.exists("inbound/00000002.pkt")) << r.output;
    EXPECT_FALSE(s.exists("localpkt/00000001.pkt"));
    const auto hudson = s.hudson(10);
    ASSERT_EQ(hudson.size(), 1u) << r.output;
    EXPECT_TRUE(has(hudson[0].text, "small one"));
    // The second packet's JAM message was written before the failure and is cut back out with the packet.
    const auto jam = s.jam(s.path("msgbase/jamecho"));
    ASSERT_EQ(jam.size(), 1u);
    EXPECT_TRUE(has(jam[0].text, "small two"));

    // With room again the packet is tossed, and nothing of the first packet comes twice.
    const ProgramResult again = s.toss();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(s.exists("inbound/00000002.pkt"));
    EXPECT_EQ(s.hudson(10).size(), 2u);
    EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), 2u);
}

// Packets of one directory share a commit: when one of them fails, the others tossed since the last commit wait
// with it for the next run, and come once.
TEST_F(TossRunTest, PacketsOfOneCommitStayTogetherWhenOneFails) {
    s.config().mailOptions &= static_cast<uint16_t>(~kMailDupeDetection);
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("JAM.ECHO", "first packet", kLinkA)});
    PackedMessageSample big = echoMessage("HUDSON.ECHO", std::string(40000, 'x'), kLinkA);
    big.subject = "big";
    s.dropPacket("inbound/", "00000002.pkt", fromA(), {big});

    const ProgramResult r = tossWithFileLimit(s, 24);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(s.exists("inbound/00000001.pkt")) << r.output;
    EXPECT_TRUE(s.exists("inbound/00000002.pkt")) << r.output;
    EXPECT_TRUE(s.jam(s.path("msgbase/jamecho")).empty());

    const ProgramResult again = s.toss();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(s.filesIn("inbound/").empty());
    EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), 1u);
    EXPECT_EQ(s.hudson(10).size(), 1u);
}

}  // namespace
