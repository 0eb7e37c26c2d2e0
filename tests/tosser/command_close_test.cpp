// Every command of the tosser and TolkitW64 Maint end their runs the same way: the statistics (tosser), the Active
// line after them, the configuration written back unchanged when nothing changed, the program lock released and, in
// the tosser, the duplicate database saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/config_options.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace {

bool lockIsFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(CommandClose, EveryCommandReachesTheSameRunEnd) {
    struct Row {
        std::string program;
        std::vector<std::string> args;
        std::string activeLine;
        bool tosser;  // statistics and duplicate database
    } rows[] = {
        {"TolvoW64", {"Toss"}, "Toss Active: ", true},           {"TolvoW64", {"Scan"}, "Scan Active: ", true},
        {"TolvoW64", {"Pack"}, "Pack Active: ", true},           {"TolvoW64", {"Mgr"}, "Mgr Active: ", true},
        {"TolkitW64", {"Maint", "/J"}, "Maint Active: ", false},
    };
    for (const Row& r : rows) {
        TempDir dir;
        TestSystem system(dir.path());
        system.config.mailOptions |= kMailDupeDetection;
        system.config.lastMsgIdSerial = 0x12345678;
        system.writeConfig();
        ::unlink(system.path("tolvo32.dup").c_str());  // made again only by the save at the close
        const std::string config = readFile(system.path("tolvo.cfg"));
        const ProgramResult result = runProgram(system, r.program, r.args);
        const std::string& name = r.args.front();
        EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.output;

        const std::string log = readFile(system.path("tolvo.log"));
        const size_t active = log.find(r.activeLine);
        ASSERT_NE(active, std::string::npos) << name << "\n" << log;
        if (r.tosser) {
            const size_t statistics = log.find("Netmail: 0,  Personal: 0,  Hudson: 0,  JAMbase: 0\n");
            ASSERT_NE(statistics, std::string::npos) << name << "\n" << log;
            EXPECT_LT(statistics, active) << name;
            EXPECT_NE(log.find("Msgbase net: 0, echo: 0, dup: 0, bad: 0\n"), std::string::npos) << name;
            EXPECT_FALSE(readFile(system.path("tolvo32.dup")).empty()) << name << ": duplicate database not saved";
            EXPECT_EQ(log.find("Can't write to dup file"), std::string::npos) << name;
        }
        EXPECT_EQ(log.find("Can't write"), std::string::npos) << name << "\n" << log;
        EXPECT_EQ(readFile(system.path("tolvo.cfg")), config) << name << ": write-back changed the configuration";
        EXPECT_TRUE(lockIsFree(system.path("msgbase/tolvo.loc"))) << name;
    }
}

}  // namespace
