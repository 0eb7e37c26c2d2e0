// A load keeps the configuration files it replaces as their .bak generations.
#include <sys/stat.h>

#include "text_config_fixture.h"

namespace {

// The node carries a packet password so that tolvo.nod holds a secret for the permission check.
std::string systemText(const std::string& root, const std::string& sysop) {
    return "[addresses]\nmain = \"2:5020/999\"\n[directories]\nmessage_base = \"" + root + "msgbase\"\nnetmail = \"" +
           root + "netmail\"\nincoming_mail = \"" + root + "inbound\"\noutgoing_mail = \"" + root +
           "outbound\"\n[general]\nsysop_name = \"" + sysop +
           "\"\n[[node]]\nsystem = \"2:5020/1\"\npacket_pwd = \"SECRET\"\n[[area]]\ntag = \"ONE.ECHO\"\n";
}

class LoadBackup : public TextConfigTest {};

TEST_F(LoadBackup, ReplacedFilesAreKeptAsBackups) {
    dir.write("first.toml", systemText(system.root, "First"));
    ASSERT_EQ(tolconf(system, {"--load", dir.file("first.toml")}).exitCode, 0);
    // Taken before the second load, which replaces these files.
    const auto first = configFiles(system.root);
    dir.write("second.toml", systemText(system.root, "Second"));
    ASSERT_EQ(tolconf(system, {"--load", dir.file("second.toml")}).exitCode, 0);
    // The two texts differ only in the sysop name, yet tolvo.ar and tolvo.nod must get a backup of
    // their former bytes as well.
    for (const char* name : {"tolvo.cfg", "tolvo.ar", "tolvo.nod"})
        EXPECT_EQ(readFile(system.path(std::string(name) + ".bak")), first.at(name)) << name;
    EXPECT_NE(readFile(system.path("tolvo.cfg")), first.at("tolvo.cfg"));
    struct stat st {};
    ASSERT_EQ(stat(system.path("tolvo.nod.bak").c_str(), &st), 0);
    // The mask 077 covers the rights of group and others: mode 0600 leaves 0, while 0640 would
    // leave 040 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the passwords stay private";
}

}  // namespace
