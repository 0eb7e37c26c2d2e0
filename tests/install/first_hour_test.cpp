// A sysop's first hour with the Debian package, installed into a scratch root: the quick start without TOLVO
// (as under sudo) stops with the reason and writes nothing; with TOLVO, as the mailer's user that owns the system
// directory, the example configuration as shipped tosses the ARC, ARJ and ZIP bundles of a crashmail uplink, and
// the installed unit's round (Toss, Scan, Pack) sends a netmail written into netmail/ on to that uplink.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "msgbase/msg/msg_file.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "shell_run.h"
#include "support/crashmail.h"
#include "support/crashmail_peer.h"
#include "support/toss_samples.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

const std::string kBuild = TOLVO_PACKAGE_BUILD;
constexpr uid_t kNobody = 65534;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string packagePath() {
    const std::vector<std::string> debs =
        listDirectory(kBuild, [](std::string_view name) { return name.ends_with(".deb"); });
    return debs.size() == 1 ? kBuild + "/" + debs[0] : "";
}

// Everything below dir, as relative names, for "nothing else was written".
std::vector<std::string> filesBelow(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The system directory handed to the mailer's user: nobody when the tests run as root, else the user running them.
std::string asMailerUser(const std::string& dir) {
    if (::geteuid() != 0) return "";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    EXPECT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

// The ExecStart lines of the installed unit, as commands.
std::vector<std::string> unitCommands(const std::string& unit) {
    std::vector<std::string> commands;
    std::istringstream in(unit);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("ExecStart=")) commands.push_back(line.substr(std::strlen("ExecStart=")));
    return commands;
}

void writeNetmail(const std::string& path, const std::string& text) {
    MsgHeader h{};
    std::strcpy(h.fromUserName, "Your Name");
    std::strcpy(h.toUserName, "Uplink Sysop");
    std::strcpy(h.subject, "First netmail");
    std::strcpy(h.dateTime, "04 Jan 27  12:00:00");
    h.origNet = 5020;
    h.origNode = 999;
    h.destNet = 5020;
    h.destNode = 1;
    h.attribute = kAttrLocal | kAttrPrivate;
    ASSERT_EQ(createMsgFile(path, h, "\x01INTL 2:5020/1 2:5020/999\r" + text, false), MsgWriteStatus::ok);
}

}  // namespace

TEST(FirstHour, QuickStartFromThePackageAndTheDailyRoundWithACrashmailUplink) {
    ASSERT_TRUE(isRegularFile(kCrashmail)) << "crashmail is required for this test (Debian package crashmail)";
    const std::string deb = packagePath();
    ASSERT_FALSE(deb.empty()) << "one .deb in " << kBuild;
    TempDir top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);  // the mailer's user reaches the programs and its directory
    const std::string root = top.file("root");
    const std::string admin = root + "/var/lib/dpkg";
    for (const char* sub : {"info", "updates", "triggers"}) std::filesystem::create_directories(admin + "/" + sub);
    top.write("root/var/lib/dpkg/status", "");
    top.write("root/var/lib/dpkg/available", "");
    const ShellResult installed = runShell("dpkg --root=" + shellQuoted(root) +
                                           " --log=/dev/null --force-not-root --force-depends"
                                           " --force-script-chrootless -i " +
                                           shellQuoted(deb));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const std::string bin = root + "/usr/bin/";
    const std::string examples = root + "/usr/share/doc/tolvo/examples/";
    const std::vector<std::string> installedFiles = filesBelow(root);

    // The quick start under sudo, which drops TOLVO: the reason, exit 4, nothing written anywhere.
    const std::string systemDir = top.file("srv-ftn");
    for (const char* sub : {"inbound", "outbound", "msgbase", "netmail"})
        std::filesystem::create_directories(systemDir + "/" + sub);
    ASSERT_TRUE(std::filesystem::copy_file(examples + "system.toml", systemDir + "/system.toml"));
    ASSERT_EQ(runShell("sed -i s/CHANGEME/SECRET/ " + shellQuoted(systemDir + "/system.toml")).exitCode, 0);
    const std::vector<std::string> systemFiles = filesBelow(systemDir);
    const ShellResult refused = runShell(
        "cd " + shellQuoted(systemDir) + " && " + shellQuoted(bin + "TolconfW64") + " --load system.toml", "-u TOLVO");
    EXPECT_EQ(refused.exitCode, 4) << refused.out << refused.err;
    EXPECT_TRUE(
        has(refused.err, "TOLVO must name the system directory: TOLVO is not set, and " + bin + " holds no tolvo.cfg"))
        << refused.err;
    EXPECT_EQ(filesBelow(root), installedFiles);
    EXPECT_EQ(filesBelow(systemDir), systemFiles);
    for (const char* command : {"TolvoW64 Toss", "TolkitW64 Maint"}) {
        const std::string_view program(command, std::string_view(command).find(' '));
        const ShellResult r =
            runShell("cd " + shellQuoted(systemDir) + " && " + shellQuoted(bin + std::string(program)) +
                         std::string(command + program.size()),
                     "-u TOLVO");
        EXPECT_EQ(r.exitCode, 4) << command << r.out << r.err;
        EXPECT_TRUE(has(r.out, "TOLVO must name the system directory")) << command << r.out;
    }
    EXPECT_EQ(filesBelow(root), installedFiles);

    // With TOLVO, as the mailer's user owning the directory (umask 002, as the unit sets).
    const std::string tolvo = "TOLVO=" + shellQuoted(systemDir);
    std::string user = asMailerUser(systemDir);
    const ShellResult loaded = runShell("umask 002 && cd " + shellQuoted(systemDir) + " && " + user +
                                            shellQuoted(bin + "TolconfW64") + " --load system.toml",
                                        tolvo);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    EXPECT_TRUE(has(loaded.out, "The configuration files are in " + systemDir + "/")) << loaded.out;

    // The uplink sends one bundle of each kind; a reader wrote a netmail to the uplink's sysop.
    int bundles = 0;
    for (const CrashmailPacker packer : {CrashmailPacker::arc, CrashmailPacker::arj, CrashmailPacker::zip}) {
        const std::string peerRoot = top.file("peer" + std::to_string(static_cast<int>(packer)) + "/");
        CrashmailPeer uplink(peerRoot, "", packer);
        // Written in the same second: writers of their own keep the message IDs apart.
        const std::string writer = "2:280/" + std::to_string(7 + static_cast<int>(packer));
        ASSERT_EQ(uplink.write(
                      "m",
                      {"FROMNAME", "Far Writer", "FROMADDR", writer, "TONAME", "All", "SUBJECT",
                       "Bundle " + std::to_string(static_cast<int>(packer)), "AREA", "TEST.ECHO", "ORIGIN", "Far away"},
                      "Packed by crashmail\n"),
                  "");
        ASSERT_EQ(uplink.toss(CrashmailSecurity::ignore), "");
        // Each uplink names its bundle alike: the last character tells them apart in our inbound.
        const std::string staging = peerRoot + "sent/";
        std::filesystem::create_directories(staging);
        uplink.moveBundlesTo(staging);
        for (std::string name : listDirectory(staging)) {
            const std::string from = staging + name;
            name.back() = static_cast<char>('0' + bundles++);
            ASSERT_TRUE(renameNoReplace(from, systemDir + "/inbound/" + name));
        }
    }
    ASSERT_EQ(bundles, 3);
    writeNetmail(systemDir + "/netmail/1.msg", "Hello uplink, from the reader\r");
    user = asMailerUser(systemDir);

    const std::string unit = readFile(examples + "tolvo.service");
    const std::vector<std::string> round = unitCommands(unit);
    ASSERT_EQ(round.size(), 3u) << unit;
    for (std::string command : round) {
        ASSERT_TRUE(command.starts_with("/usr/bin/")) << command;
        command = shellQuoted(root + command.substr(0, command.find(' '))) + command.substr(command.find(' '));
        const ShellResult r = runShell("umask 002 && cd / && " + user + command, tolvo);
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find('\b'), std::string::npos) << r.out;
    }
    const std::vector<StoredMessage> echo = jamMessages(systemDir + "/msgbase/testecho");
    EXPECT_EQ(echo.size(), 3u) << readFile(systemDir + "/tolvo.log");
    EXPECT_TRUE(listDirectory(systemDir + "/inbound").empty()) << readFile(systemDir + "/tolvo.log");
    const std::string log = readFile(systemDir + "/tolvo.log");
    EXPECT_FALSE(has(log, "undefined_archiver")) << log;
    EXPECT_FALSE(has(log, "unpack_error")) << log;

    // What Pack left for the uplink reaches crashmail's netmail area.
    CrashmailPeer uplink(top.file("receiver/"));
    int handed = 0;
    for (const std::string& name : listDirectory(systemDir + "/outbound")) {
        if (!isBundleName(name) && !name.ends_with(".pkt")) continue;
        ASSERT_TRUE(renameNoReplace(systemDir + "/outbound/" + name, uplink.path("in/" + name)));
        ++handed;
    }
    ASSERT_GE(handed, 1) << filesBelow(systemDir + "/outbound").size() << log;
    ASSERT_EQ(uplink.toss(CrashmailSecurity::check), "") << uplink.log();
    const std::vector<StoredMessage> netmail = jamMessages(uplink.path("msg/NETMAIL"));
    ASSERT_EQ(netmail.size(), 1u) << uplink.log();
    EXPECT_TRUE(has(netmail[0].text, "Hello uplink, from the reader")) << netmail[0].text;
    EXPECT_TRUE(msgFileMessages(systemDir + "/netmail").empty() ||
                msgFileMessages(systemDir + "/netmail")[0].attribute & kAttrSent);
}
