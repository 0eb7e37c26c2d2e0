// jamnntpd, a reader of JAM bases written elsewhere, over bases TolkitW64 Maint packed and renumbered, over bases
// a Maint killed or failing left (after our next open recovered them), and over a base whose rewrite met a full
// disk: it serves every remaining message under the right number, and never a mix of the old and new base.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jam_raw_base.h"
#include "maint_system.h"
#include "msgbase/jam/jam_bases.h"
#include "platform/clock.h"
#include "support/held_program.h"
#include "support/jamnntpd.h"

namespace {

// What a reader sees of a group: the GROUP line's numbers and each article's number and text.
struct Served {
    unsigned count = 0, first = 0, last = 0;
    std::vector<std::pair<unsigned, std::string>> articles;  // number from the ARTICLE reply and body, or reply code
    bool operator==(const Served&) const = default;
};

std::string describe(const Served& s) {
    std::string out = std::to_string(s.count) + " " + std::to_string(s.first) + "-" + std::to_string(s.last) + ":";
    for (const auto& [n, body] : s.articles) out += " " + std::to_string(n) + "=" + body.substr(0, body.find('\n'));
    return out;
}

class MaintNntpTest : public MaintTest {
protected:
    void SetUp() override {
        auto found = findJamnntpd();
        ASSERT_TRUE(found.has_value()) << kJamnntpdInstallHint;
        server = *found;
    }

    // Lists TEST.AREA through jamnntpd, asking for every number it reports.
    Served served() {
        const JamnntpdFiles files =
            jamnntpdFilesIn(dir.path(), "TEST.AREA A 2:5020/999 " + base + "\n", dir.file("echomail.jam"));
        const NntpGroupListing listing = listGroupWithJamnntpd(server, files, "TEST.AREA");
        EXPECT_EQ(listing.error, "") << dir.read("nntp.log");
        EXPECT_EQ(listing.pastLastReply.substr(0, 3), "423") << listing.pastLastReply;
        Served out{listing.count, listing.first, listing.last, {}};
        unsigned asked = listing.first;
        for (const NntpArticle& a : listing.articles) {
            unsigned number = 0;
            if (sscanf(a.reply.c_str(), "220 %u", &number) == 1)
                out.articles.emplace_back(number, a.body);
            else
                out.articles.emplace_back(asked, a.reply.substr(0, 3));  // 503 for a deleted message
            ++asked;
        }
        return out;
    }

    // Our next open of the base, which completes or discards what a stopped rewrite left.
    void openOnce() {
        JamBases bases{JamSettings{}};
        ASSERT_NE(bases.open(base), nullptr);
    }

    // Maint over a fresh work base, killed at its n-th file operation; false when it ended before that.
    bool killMaintOnTheWorkBaseAt(int n) {
        writeWorkBase();
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        const bool killed = maint({"TEST.AREA"}).exitCode == 128 + SIGKILL;
        unsetenv("TOLVO_FAULT");
        return killed;
    }

    // Eight messages, three of them deleted, and a reader's pointer on the sixth.
    void writeWorkBase() {
        std::vector<RawMessage> messages = numbered(8);
        for (int deleted : {2, 4, 7}) messages[deleted - 1].attribute = kJamAttrDeleted;
        writeBase(base, messages, {userAt("Ann", 6, 6)});
        writeArea(kAreaActive);
    }

    // The message base directory on a tmpfs of 96 KB of its own, in a private mount namespace (each test runs in a
    // process of its own); false when none can be had.
    bool smallMessageBaseDisk() {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        const std::string msgbase = system.path("msgbase");
        std::filesystem::create_directories(msgbase);
        if (::mount("tolvo-test", msgbase.c_str(), "tmpfs", 0, "size=96k") != 0) {
            ADD_FAILURE() << std::strerror(errno);
            return false;
        }
        unmount.path = msgbase;
        return true;
    }
    // 64 KB of text, one message deleted: the new text file does not fit beside the old one on that disk.
    void writeBigBase() {
        std::vector<RawMessage> messages = numbered(8);
        for (RawMessage& m : messages) m.text += std::string(8000, 'x') + "\r";
        messages[1].attribute = kJamAttrDeleted;
        writeBase(base, messages, {userAt("Ann", 6, 6)});
    }

    std::string server;
    struct Unmount {
        std::string path;
        ~Unmount() {
            if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount;
};

// A process other than this one and except holds the file open (jamnntpd holds the base while it waits for the
// lock of a post).
bool heldOpenByAnother(const std::string& path, pid_t except) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) return false;
    for (std::filesystem::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string name = proc->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == except || pid == ::getpid()) continue;
        std::error_code fdError;
        for (std::filesystem::directory_iterator fd(proc->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd->path(), linkError) == target) return true;
        }
    }
    return false;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

Served expectedAfterMaint() {
    Served s{5, 1, 5, {}};
    unsigned n = 0;
    for (const char* body : {"m1\n", "m3\n", "m5\n", "m6\n", "m8\n"}) s.articles.emplace_back(++n, body);
    return s;
}

TEST_F(MaintNntpTest, ServesAPurgedAndRenumberedBaseWhole) {
    // Purged by count to the newest four that are not deleted, then renumbered from 1.
    std::vector<RawMessage> messages = numbered(12);
    for (int deleted : {3, 9}) messages[deleted - 1].attribute = kJamAttrDeleted;
    writeBase(base, messages, {});
    writeArea(kAreaActive, 4);
    const ProgramResult result = maint({"TEST.AREA", "/D"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    Served expected{4, 1, 4, {}};
    unsigned n = 0;
    for (const char* body : {"m8\n", "m10\n", "m11\n", "m12\n"}) expected.articles.emplace_back(++n, body);
    const Served got = served();
    EXPECT_EQ(got, expected) << describe(got);

    // A second Maint finds nothing to drop; the reader still sees the same group.
    ASSERT_EQ(maint({"TEST.AREA"}).exitCode, 0);
    EXPECT_EQ(served(), expected);
}

TEST_F(MaintNntpTest, ServesTheDeletedMessagesDroppedAndTheRestRenumbered) {
    writeWorkBase();
    const ProgramResult result = maint({"TEST.AREA"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const Served got = served();
    EXPECT_EQ(got, expectedAfterMaint()) << describe(got);
}

// Killed at each file operation of the rewrite, then opened once by us: what the reader serves is the old base
// or the new one, whole.
TEST_F(MaintNntpTest, ReadsTheBaseAKilledMaintLeftAfterRecovery) {
    writeWorkBase();
    const Served before = served();
    ASSERT_FALSE(before.articles.empty()) << describe(before);
    const Served after = expectedAfterMaint();
    int sawOld = 0, sawNew = 0;
    bool killed = true;
    // Until the kill comes after the run's last file operation.
    for (int n = 1; killed && n <= 80; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        killed = killMaintOnTheWorkBaseAt(n);
        openOnce();
        const Served got = served();
        EXPECT_TRUE(got == before || got == after) << describe(got);
        sawOld += got == before;
        sawNew += got == after;
    }
    EXPECT_FALSE(killed);
    // The kills reached both sides of the switch-over.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);
}

// The same with another program appending to what the kill left before our open (also to a half-copied base whose
// rewrite the open then finishes): the reader serves the old or the new base whole and the appended message behind.
TEST_F(MaintNntpTest, ReadsAnAppendToTheBaseAKilledMaintLeftAfterRecovery) {
    writeWorkBase();
    std::vector<Served> whole = {served(), expectedAfterMaint()};
    for (Served& s : whole) {
        ++s.count;
        s.articles.emplace_back(++s.last, "appended\n");
    }
    int sawOld = 0, sawNew = 0;
    bool killed = true;
    for (int n = 1; killed && n <= 80; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        killed = killMaintOnTheWorkBaseAt(n);
        ASSERT_TRUE(appendUnderTheLock(base, "appended\r"));
        openOnce();
        const Served got = served();
        EXPECT_TRUE(got == whole[0] || got == whole[1]) << describe(got);
        sawOld += got == whole[0];
        sawNew += got == whole[1];
    }
    EXPECT_FALSE(killed);
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 1);
}

// jamnntpd posting while Maint holds the base at one of its file operations: the post opens the base and waits for
// the lock Maint holds, Maint goes on and ends, and the post answered "240" is in the base afterwards, once, beside
// what Maint left.
TEST_F(MaintNntpTest, APostWaitingWhileMaintRewritesTheBaseIsKept) {
    const std::vector<std::string> oldTexts = texts(1, 8);
    const std::vector<std::string> newTexts = {"m1\r", "m3\r", "m5\r", "m6\r", "m8\r"};
    const JamnntpdFiles files =
        jamnntpdFilesIn(dir.path(), "TEST.AREA A 2:5020/999 " + base + "\n", dir.file("echomail.jam"));
    int overlapped = 0;
    bool held = true;
    // Every third operation: the first ones come before Maint locks the base, the later ones while it holds it.
    for (int n = 1; held && n <= 200; n += 3) {
        SCOPED_TRACE("stop:" + std::to_string(n));
        writeWorkBase();
        HeldProgram maint(system, "TolkitW64", {"Maint", "TEST.AREA"}, n);
        held = maint.held();
        const std::string body = "posted at " + std::to_string(n);
        const pid_t maintPid = maint.pid();
        const std::string jhr = base + ".jhr";
        const std::string reply = runJamnntpd(server, files, [&](uint16_t port) -> std::string {
            auto fd = connectNntp(port);
            if (!fd) return "cannot connect";
            const int socket = *fd;
            NntpClient client(*fd);
            if (!client.line()) return "no greeting";
            if (const std::string r = client.command("POST"); !r.starts_with("340")) return "POST refused: " + r;
            client.send("From: Ann <ann@example.org>\r\nNewsgroups: TEST.AREA\r\nSubject: Post\r\n\r\n" + body +
                        "\r\n.\r\n");
            // Until the server holds the base (and waits for the lock) or has answered: then Maint goes on.
            std::string overlap = "no overlap";
            for (const int64_t deadline = monotonicMs() + 20000; monotonicMs() < deadline; sleepMs(2)) {
                if (readable(socket)) break;
                if (heldOpenByAnother(jhr, maintPid)) {
                    overlap = "overlap";
                    break;
                }
            }
            kill(maintPid, SIGCONT);
            const std::string posted = client.line().value_or("no reply");
            // The server writes the text and index after its answer; its answer to the next command shows the post
            // done (it is stopped as soon as the conversation ends).
            client.command("QUIT");
            return posted + "|" + overlap;
        });
        const ProgramResult result = maint.finish();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(reply.starts_with("240")) << reply << "\n" << dir.read("nntp.log");
        overlapped += reply.ends_with("|overlap");

        const MarkedTexts after = textsMarkedBy(base, body);
        EXPECT_EQ(after.marked, 1) << result.output << "\n" << reply << "\n" << dir.read("nntp.log");
        const std::vector<std::string>& rest = after.others;
        EXPECT_TRUE(rest == oldTexts || rest == newTexts) << rest.size() << " other messages";
    }
    EXPECT_FALSE(held);
    EXPECT_GT(overlapped, 3);
}

// Every Nth file operation failing: Maint reports the problem, and both jamnntpd and our reader find the old base
// (or, for a failure after the switch-over, the new one) whole.
TEST_F(MaintNntpTest, AFailingMaintLeavesABaseTheReadersRead) {
    writeWorkBase();
    const Served before = served();
    const Served after = expectedAfterMaint();
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE("fail:" + std::to_string(n));
        writeWorkBase();
        const std::string oldJdt = fileText(base + ".jdt");
        setenv("TOLVO_FAULT", ("fail:" + std::to_string(n)).c_str(), 1);
        const ProgramResult result = maint({"TEST.AREA"});
        unsetenv("TOLVO_FAULT");
        const Served got = served();
        EXPECT_TRUE(got == before || got == after) << describe(got) << "\n" << result.output;
        const Base read = readBase(base);
        EXPECT_EQ(read.texts.size(), got == before ? 8u : 5u);
        if (got == before) {
            EXPECT_EQ(fileText(base + ".jdt"), oldJdt);
            EXPECT_NE(result.output.find("*** Problem writing JAM base file "), std::string::npos) << result.output;
        }
        openOnce();
        EXPECT_EQ(served(), got) << "the next open changes nothing the readers see";
    }
}

// A .jdt.new left as a link to a full device (a stray file of an earlier run, or planted) is removed, not written
// through: the device gets nothing and the rewrite goes ahead.
TEST_F(MaintNntpTest, AStrayNewFileLinkedToAFullDeviceIsNotWrittenThrough) {
    writeWorkBase();
    std::filesystem::create_symlink("/dev/full", base + ".jdt.new");
    const ProgramResult result = maint({"TEST.AREA"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(std::filesystem::is_symlink(base + ".jdt.new"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(served(), expectedAfterMaint());
}

// A base on a file system too small for its rewrite: Maint says so, and both readers find the old base.
TEST_F(MaintNntpTest, AMaintMeetingAFullDiskLeavesTheOldBase) {
    if (!smallMessageBaseDisk()) GTEST_SKIP() << "no private mount namespace (needs root)";
    writeBigBase();
    writeArea(kAreaActive);
    const std::string oldFiles = fileText(base + ".jhr") + fileText(base + ".jdt") + fileText(base + ".jdx");
    const Served before = served();
    ASSERT_EQ(before.articles.size(), 8u) << describe(before);

    const ProgramResult result = maint({"TEST.AREA"});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(
        result.output.find(
            "*** Problem writing JAM base file msgbase/test.jdt.new [No space left on device]; JAM area TEST.AREA "
            "was left as it was"),
        std::string::npos)
        << result.output;
    EXPECT_EQ(fileText(base + ".jhr") + fileText(base + ".jdt") + fileText(base + ".jdx"), oldFiles);
    for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"})
        EXPECT_FALSE(std::filesystem::exists(base + extension + ".new")) << extension;
    EXPECT_EQ(readBase(base).texts.size(), 8u);
    EXPECT_EQ(served(), before);
}

// Two areas, the first on a disk too small for its rewrite: Maint names the file it could not write, leaves that
// base as it was, still maintains the second, and ends with exit code 2.
TEST_F(MaintNntpTest, AFullDiskUnderOneBaseLeavesTheOtherBasesMaintained) {
    if (!smallMessageBaseDisk()) GTEST_SKIP() << "no private mount namespace (needs root)";
    writeBigBase();
    const std::string oldFiles = fileText(base + ".jhr") + fileText(base + ".jdt") + fileText(base + ".jdx");
    const std::string second = system.path("other/second");
    std::filesystem::create_directories(system.path("other"));
    std::vector<RawMessage> messages = numbered(8);
    for (int deleted : {2, 4, 7}) messages[deleted - 1].attribute = kJamAttrDeleted;
    writeBase(second, messages, {});
    std::filesystem::remove(system.path("tolvo.ar"));
    ASSERT_TRUE(writeAreaFile(system, {{.tag = "TEST.AREA", .jam = base}, {.tag = "SECOND.AREA", .jam = second}}));

    const ProgramResult result = maint({"TEST.AREA", "SECOND.AREA"});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("*** Problem writing JAM base file msgbase/test.jdt.new [No space left on device]; "
                                 "JAM area TEST.AREA was left as it was"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(fileText(base + ".jhr") + fileText(base + ".jdt") + fileText(base + ".jdx"), oldFiles);
    EXPECT_EQ(readBase(second).texts, (std::vector<std::string>{"m1\r", "m3\r", "m5\r", "m6\r", "m8\r"}));
    EXPECT_NE(result.output.find("Space saved (JAM)"), std::string::npos) << result.output;
}

}  // namespace
