// TolkitW64 MsgM on real .MSG directories: which files are renumbered and to what, "lastread" mapped with them,
// names it must leave alone, the rescan semaphores, and runs killed at each file operation that finish the next time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_hook.h"
#include "platform/file_handle.h"
#include "platform/locks.h"
#include "platform/process.h"
#include "support/fault_environment.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/timed_kill.h"

namespace fs = std::filesystem;

namespace {

// Runs the real MsgM as its own process on a scratch system and compares the directory afterwards
// with an expected map of names and contents. The fixture writes the configuration and keeps the
// netmail path; a test fills that directory, calls msgm() with the command line and reads the
// files back. Rounds of a test share the directory, so those that need a fresh start empty it
// first. Where a run is killed, a second, undisturbed run has to bring the directory to the state
// one whole run would have left.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// One 16-bit number per reader, low byte first: 3007 is 0x0BBF and becomes BF 0B. Built byte by
// byte, the result does not depend on the host's byte order.
std::string lastRead(std::initializer_list<uint16_t> values) {
    std::string bytes;
    for (uint16_t v : values) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

void writeBytes(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every entry of a directory by name, with its contents ("<dir>" for a directory).
std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = entry.is_directory() ? "<dir>" : readFile(entry.path().string());
    return files;
}

// After one run, after must be the complete listing, untouched files included, because the test
// compares the number of entries too.
struct MsgmCase {
    const char* name;
    std::map<std::string, std::string> before;  // name -> contents; "<dir>" makes a directory
    std::vector<std::string> readOnly = {};
    // Contents "?" accept anything, for the case where either of two files may come first.
    std::map<std::string, std::string> after;
    std::vector<std::string> shown = {};  // console or log texts
};

// A lastread number becomes the place of the first message not below it. With 3, 7 and 12 present,
// 7 gives 2, 8 gives 3 because 12 is the next one, 0 gives 1, and 20 lies past the end and gives
// 4, one more than the last message. In the case above 65535, 65537 cut to 16 bits would be 1 and
// collide with 1.msg. Where 1.msg is a directory, message 4 keeps its name, while 8 still moves to
// 2.
const MsgmCase kCases[] = {
    {"gaps close in order, lastread follows",
     {{"3.msg", "three"}, {"7.msg", "seven"}, {"12.msg", "twelve"}, {"lastread", lastRead({7, 8, 0, 20})}},
     {},
     {{"1.msg", "three"}, {"2.msg", "seven"}, {"3.msg", "twelve"}, {"lastread", lastRead({2, 3, 1, 4})}},
     {"- Renumbering messages: 3 -> 1", "- Renumbering messages: 7 -> 2", "- Renumbering messages: 12 -> 3"}},
    {"names that are no message numbers are not touched",
     {{"0.msg", "zero"}, {"abc.msg", "abc"}, {"5a.msg", "5a"}, {"4.msg", "four"}, {"6.txt", "six"}},
     {},
     {{"0.msg", "zero"}, {"abc.msg", "abc"}, {"5a.msg", "5a"}, {"1.msg", "four"}, {"6.txt", "six"}}},
    {"upper-case names are renamed by the name they have",
     {{"4.MSG", "four"}, {"9.Msg", "nine"}, {"LASTREAD", lastRead({9})}},
     {},
     {{"1.msg", "four"}, {"2.msg", "nine"}, {"LASTREAD", lastRead({2})}}},
    {"a read-only message is renumbered and stays read-only",
     {{"2.msg", "two"}, {"5.msg", "five"}},
     {"5.msg"},
     {{"1.msg", "two"}, {"2.msg", "five"}}},
    {"numbers above 65535 are left as they are and do not hit 1.msg",
     {{"1.msg", "one"}, {"65537.msg", "big"}, {"70000.msg", "bigger"}, {"9.msg", "nine"}},
     {},
     {{"1.msg", "one"}, {"65537.msg", "big"}, {"70000.msg", "bigger"}, {"2.msg", "nine"}},
     {"65537.msg is not renumbered: message numbers end at 65535"}},
    {"a target taken by something that is no message is never replaced",
     {{"1.msg", "<dir>"}, {"4.msg", "four"}, {"8.msg", "eight"}},
     {},
     {{"1.msg", "<dir>"}, {"4.msg", "four"}, {"2.msg", "eight"}}},
    {"one number in two spellings gives two messages",
     {{"3.msg", "lower"}, {"3.MSG", "upper"}, {"6.msg", "six"}},
     {},
     {{"1.msg", "?"}, {"2.msg", "?"}, {"3.msg", "six"}}},
    {"an ordered directory and its lastread stay as they are",
     {{"1.msg", "one"}, {"2.msg", "two"}, {"lastread", lastRead({1, 2, 3})}},
     {},
     {{"1.msg", "one"}, {"2.msg", "two"}, {"lastread", lastRead({1, 2, 3})}}},
};

class MsgmTest : public ::testing::Test {
protected:
    // dir is declared before system and so is made first, as system works inside its path. The
    // program is another process and sees only what is on disk, so changes to config must come
    // before writeConfig().
    MsgmTest() : system(dir.path()) {
        system.setDirectory(system.config.semaphorePath, "sema");
        system.config.mailer = 3;
        system.writeConfig();
        netmail = system.path("netmail/");
    }
    void fill(const std::map<std::string, std::string>& files, const std::vector<std::string>& readOnly) {
        for (const auto& [name, text] : files) {
            if (text == "<dir>")
                fs::create_directory(netmail + name);
            else
                writeBytes(netmail + name, text);
        }
        for (const std::string& name : readOnly) fs::permissions(netmail + name, fs::perms(0444));
    }
    ProgramResult msgm(std::vector<std::string> args) {
        args.insert(args.begin(), "MsgM");
        return runProgram(system, "TolkitW64", args);
    }

    TempDir dir;
    TestSystem system;
    std::string netmail;
};

TEST_F(MsgmTest, RenumbersWithoutOverwriting) {
    for (const MsgmCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(netmail);
        fs::create_directory(netmail);
        fill(c.before, c.readOnly);
        const ProgramResult r = msgm({"-net", "/N"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const auto found = contents(netmail);
        // Equal counts together with a hit for each expected name mean that no extra file is
        // there.
        ASSERT_EQ(found.size(), c.after.size()) << r.output;
        for (const auto& [name, text] : c.after) {
            ASSERT_TRUE(found.count(name)) << name << "\n" << r.output;
            if (text != "?") {
                EXPECT_EQ(found.at(name), text) << name;
            }
        }
        for (const std::string& text : c.shown) EXPECT_TRUE(has(r.output, text)) << text << "\n" << r.output;
        for (const std::string& name : c.readOnly) {
            // Finds the new name by the old contents, which must therefore be unique within the
            // case: 5.msg holds "five", which after has under 2.msg, and that file must still lack
            // the owner's write bit.
            const auto moved = std::find_if(c.after.begin(), c.after.end(),
                                            [&](const auto& entry) { return entry.second == c.before.at(name); });
            ASSERT_NE(moved, c.after.end());
            EXPECT_EQ(fs::status(netmail + moved->first).permissions() & fs::perms::owner_write, fs::perms::none);
        }
    }
}

TEST_F(MsgmTest, SwitchesOptionsAndDirectories) {
    fill({{"5.msg", "five"}}, {});
    fs::create_directories(system.path("sent"));
    writeBytes(system.path("sent/9.msg"), "sent nine");
    struct Case {
        std::vector<std::string> args;
        const char* shown;
        const char* netmailFile;  // where five is afterwards
    };
    // The rows build on each other: 5.msg has to survive the first five and is renamed by the
    // last, so that row must stay at the end. An empty shown matches any output. Spellings such as
    // -SENT and -Net check that options are taken in either case.
    const Case cases[] = {
        {{}, "Nothing to do!", "5.msg"},
        {{"-net"}, "Nothing to do!", "5.msg"},
        {{"/N"}, "", "5.msg"},
        {{"-bogus", "/N"}, "Unknown command line option: -bogus", "5.msg"},
        {{"-SENT", "/N"}, "Processing sent messages directory: ", "5.msg"},
        {{"-Net", "/N"}, "Processing netmail directory: ", "1.msg"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = msgm(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(has(r.output, c.shown)) << c.shown << "\n" << r.output;
        EXPECT_TRUE(fs::exists(netmail + c.netmailFile)) << c.shown;
    }
    EXPECT_EQ(readFile(system.path("sent/1.msg")), "sent nine");
    EXPECT_FALSE(fs::exists(system.path("sema")) && !fs::is_empty(system.path("sema")));  // Binkley-style: none
}

TEST_F(MsgmTest, RescanSemaphoresByMailer) {
    struct Case {
        uint16_t mailer;
        // In the byte order of the map they are compared with: upper-case M sorts before the
        // lower-case letters, so fMrescan.now stands before fdrescan.now.
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {0, {"fMrescan.now", "fdrescan.now"}},
        {1, {"iMrescan.now", "ierescan.now", "imrenum.now"}},
        {2, {"dbridge.rsn"}},
        {4, {"mdrescan.now"}},
        {5, {"xmrescan.flg"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(system.path("sema"));
        fs::create_directory(system.path("sema"));
        system.config.mailer = c.mailer;
        system.writeConfig();
        // -sent alone tells no mailer anything.
        ASSERT_EQ(msgm({"-sent", "/N"}).exitCode, 0);
        EXPECT_TRUE(fs::is_empty(system.path("sema"))) << c.mailer;
        // This test puts no message into the netmail directory, so the semaphores must come
        // without any renaming.
        ASSERT_EQ(msgm({"-net", "/N"}).exitCode, 0);
        std::vector<std::string> names;
        for (const auto& [name, text] : contents(system.path("sema"))) {
            names.push_back(name);
            EXPECT_EQ(text, "") << name;
        }
        EXPECT_EQ(names, c.files) << c.mailer;
    }
}

// Killed at each counted file operation, then run again: the same messages under the same numbers and the same
// lastread as one run without a stop, and no work file left.
TEST_F(MsgmTest, KilledRunIsFinishedByTheNext) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook";
    // The renames are 3 to 1, 7 to 2, 12 to 3, 40 to 4 and 41 to 5. lastread would betray a second
    // mapping: 7 becomes 2, and 2 mapped once more against the old numbers would give 1.
    const std::map<std::string, std::string> before = {{"3.msg", "three"},     {"7.msg", "seven"},
                                                       {"12.MSG", "twelve"},   {"40.msg", "forty"},
                                                       {"41.msg", "fortyone"}, {"lastread", lastRead({7, 12, 41, 2})}};
    const std::map<std::string, std::string> expected = {{"1.msg", "three"},    {"2.msg", "seven"},
                                                         {"3.msg", "twelve"},   {"4.msg", "forty"},
                                                         {"5.msg", "fortyone"}, {"lastread", lastRead({2, 3, 5, 1})}};
    bool finishedUnhit = false;
    int kills = 0;
    // Each round starts from the same files and lets the run get one operation further. Exit code
    // 0 means the count lay beyond the last operation, which ends the sweep; 40 only bounds it.
    for (int at = 1; at <= 40 && !finishedUnhit; ++at) {
        SCOPED_TRACE("kill at operation " + std::to_string(at));
        fs::remove_all(netmail);
        fs::create_directory(netmail);
        fill(before, {});
        int code = 0;
        {
            // Lives only inside this block, so the rerun below is not killed in its turn.
            FaultEnvironment fault("kill:" + std::to_string(at));
            code = msgm({"-net", "/N"}).exitCode;
        }
        finishedUnhit = code == 0;
        if (!finishedUnhit) {
            EXPECT_EQ(code, 128 + SIGKILL);
            ++kills;
        }
        // Also done after the run that was not hit: on a finished directory a further run must
        // change nothing.
        ASSERT_EQ(msgm({"-net", "/N"}).exitCode, 0);
        EXPECT_EQ(contents(netmail), expected);
    }
    EXPECT_TRUE(finishedUnhit) << "the sweep never got past the last operation";
    EXPECT_GE(kills, 6);  // the lastread write and the five renames at least
}

}  // namespace

namespace {

// InterMail holds imrenum.now while it reads the netmail directory: MsgM leaves the directory alone then and goes on
// with the next option.
TEST_F(MsgmTest, InterMailHoldingItsLockKeepsTheNetmailDirectory) {
    system.config.mailer = 1;
    system.writeConfig();
    fill({{"4.msg", "four"}}, {});
    fs::create_directories(system.path("sent"));
    writeBytes(system.path("sent/9.msg"), "sent nine");
    File held = File::opened(system.path("sema/imrenum.now"), kOpenReadWrite | kOpenCreate);
    ASSERT_TRUE(held);
    ASSERT_EQ(lockRange(held.fd(), 0, 1000), LockResult::Locked);
    const ProgramResult r = msgm({"-net", "-sent", "/N"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Can't renumber netmail directory")) << r.output;
    EXPECT_EQ(readFile(netmail + "4.msg"), "four");
    EXPECT_EQ(readFile(system.path("sent/1.msg")), "sent nine");
    // Nothing was renumbered in the netmail directory, so the mailer is not told to rescan it.
    EXPECT_FALSE(fs::exists(system.path("sema/ierescan.now")));
    // Only the range is released; the file stays open and in place. That the next run renumbers
    // shows that the lock, not the mere existence of the file, held MsgM back.
    ASSERT_TRUE(unlockRange(held.fd(), 0, 1000));
    ASSERT_EQ(msgm({"-net", "/N"}).exitCode, 0);
    EXPECT_EQ(readFile(netmail + "1.msg"), "four");
}

}  // namespace

namespace {

// A MsgM over a large directory killed at wall-clock moments, then run again: every message under its place in
// the order, and lastread moved with them once.
TEST_F(MsgmTest, TimedKillOfALargeRenumbering) {
    constexpr int kMessages = 1500;
    constexpr int kRounds = 6;
    std::mt19937 random(crashSeed(1234));
    std::uniform_int_distribution<long> moment(0, 60000);  // microseconds
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(netmail);
        fs::create_directory(netmail);
        std::map<std::string, std::string> expected;
        // Message k gets number 3k + 7, so the files run from 10.msg to 4507.msg with two numbers
        // missing between neighbours, and each one has to be renamed.
        for (int k = 1; k <= kMessages; ++k) {
            writeBytes(netmail + std::to_string(3 * k + 7) + ".msg", "message " + std::to_string(k));
            expected[std::to_string(k) + ".msg"] = "message " + std::to_string(k);
        }
        // 3k + 7 is the k-th; 8 is below the first message's number 10, 3 * 1000 + 7 is the 1000th.
        writeBytes(netmail + "lastread", lastRead({8, 3007, 65000}));
        expected["lastread"] = lastRead({1, 1000, kMessages + 1});
        setenv("TOLVO", system.path("").c_str(), 1);
        // exec replaces the shell, so run.pid is MsgM itself. Without it SIGKILL would hit only
        // the shell, and MsgM could still be renaming while the rerun works on the same files.
        const StartedProgram run =
            startProgram({"sh", "-c", "exec \"$0\" MsgM -net /N >/dev/null 2>&1", programPath("TolkitW64")});
        unsetenv("TOLVO");
        ASSERT_TRUE(run.running());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(run.pid, SIGKILL);
        // A run that ended before the signal is not counted. The directory is checked either way,
        // and one real kill among the six rounds is enough.
        if (waitProgram(run).status == 128 + SIGKILL) ++kills;
        ASSERT_EQ(msgm({"-net", "/N"}).exitCode, 0);
        EXPECT_EQ(contents(netmail), expected) << "round " << round;
    }
    EXPECT_GE(kills, 1);
}

}  // namespace

namespace {

// A directory MsgM cannot read keeps its files and its readers' lastread: mapped against no messages, every reader
// would be put back to the start.
TEST_F(MsgmTest, UnreadableDirectoryKeepsItsLastread) {
    // The netmail directory is checked at the start of every run; the sent messages directory is not.
    const std::string sent = system.path("sent/");
    fs::create_directories(sent);
    writeBytes(sent + "4.msg", "four");
    writeBytes(sent + "lastread", lastRead({4, 9}));
    // Root can list a directory whatever its mode, so the check has to run as another user, who
    // must own the directory to change its mode.
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    const int failed = inChildWithoutRoot(dir.path(), [&] {
        // With write and search but no read permission, files can still be opened and renamed by
        // name; only the listing fails. MsgM could therefore rewrite lastread here, and the test
        // shows that it does not.
        if (::chmod(sent.c_str(), 0300) != 0) return 1;  // may enter and write, not list
        const ProgramResult r = msgm({"-sent", "/N"});
        ::chmod(sent.c_str(), 0755);
        if (r.exitCode != 0) return 2;
        if (!has(r.output, "Can't read directory")) return 3;
        return readFile(sent + "lastread") == lastRead({4, 9}) && readFile(sent + "4.msg") == "four" ? 0 : 4;
    });
    EXPECT_EQ(failed, 0) << "1: no chmod, 2: exit code, 3: not told, 4: files changed";
}

}  // namespace
