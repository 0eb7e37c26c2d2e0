// The Debian package of a Release build: its control fields, the files it holds, a Release build without the test
// hook, and an install into a scratch dpkg root and its removal, which leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "shell_run.h"

namespace {

// Checks the one .deb in the build directory through dpkg-deb, dpkg, lintian and the packaged
// program itself, all started by runShell. packagePath finds the package for each test, and
// packagedFiles gives the paths that the listing, the install and the removal are compared with.
// The tests share no state: those that unpack or install do so in a TempDir of their own, so their
// order doesn't matter.
const std::string kBuild = TOLVO_PACKAGE_BUILD;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Gives an empty string for no .deb and for more than one, so that a package left by an earlier
// build is not picked by chance. The first test asserts on this; the others would pass an empty
// word to their command.
std::string packagePath() {
    const std::vector<std::string> debs =
        listDirectory(kBuild, [](std::string_view name) { return name.ends_with(".deb"); });
    return debs.size() == 1 ? kBuild + "/" + debs[0] : "";
}

// The paths are spelled as dpkg-deb -c lists them, with a leading "./". The tests look for each of
// these and do not object to further files, so a newly packaged file goes unchecked until it is
// added here.
const std::vector<std::string> kFiles = {
    "./usr/bin/TolvoW64",
    "./usr/bin/TolconfW64",
    "./usr/share/tolvo/ftscprod.txt",
    "./usr/share/doc/tolvo/README.md",
    "./usr/share/doc/tolvo/copyright",
    "./usr/share/doc/tolvo/changelog.gz",
    "./etc/default/tolvo",
    "./usr/share/doc/tolvo/examples/system.toml",
    "./usr/share/doc/tolvo/examples/tolvo.service",
    "./usr/share/doc/tolvo/examples/tolvo.timer",
    "./usr/share/doc/tolvo/examples/binkd-exec.conf",
    "./usr/share/man/man1/TolvoW64.1.gz",
    "./usr/share/man/man1/TolconfW64.1.gz",
    "./usr/share/man/man5/tolvo.cfg.5.gz",
    "./usr/share/man/man5/tolvo.ar.5.gz",
    "./usr/share/man/man5/tolvo.nod.5.gz",
    "./usr/share/man/man5/tolvo.toml.5.gz",
};

std::vector<std::string> packagedFiles() {
    std::vector<std::string> files = kFiles;
    if (TOLVO_HAS_TOOLS) files.insert(files.end(), {"./usr/bin/TolkitW64", "./usr/share/man/man1/TolkitW64.1.gz"});
    return files;
}

TEST(DebianPackage, HasItsNameVersionAndRunTimeDependencies) {
    const std::string deb = packagePath();
    ASSERT_FALSE(deb.empty()) << "one .deb in " << kBuild;
    // The program's version and the build behind it, so that a rebuilt package upgrades an installed one.
    const std::string name(fileNamePart(deb));
    ASSERT_TRUE(name.starts_with("tolvo_" TOLVO_PACKAGE_VERSION)) << deb;
    // The six characters of "tolvo_" are skipped and the last underscore ends the version: in
    // tolvo_1.2+3_amd64.deb it stands at 11, so 11 - 6 = 5 characters give "1.2+3". A Debian
    // version can't hold an underscore itself.
    const std::string version = name.substr(6, name.rfind('_') - 6);
    const ShellResult info = runShell("dpkg-deb -I " + shellQuoted(deb));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(has(info.out, " Package: tolvo\n")) << info.out;
    // dpkg-deb -I indents the control fields by one space; that space and the newline make the
    // search match the whole field, not the start of a longer version.
    EXPECT_TRUE(has(info.out, " Version: " + version + "\n")) << info.out;
    // .git is a directory in an ordinary clone and a file in a linked worktree. A source tree
    // without either has no build suffix to check.
    if (isRegularFile(TOLVO_SOURCE_DIR "/.git") || std::filesystem::is_directory(TOLVO_SOURCE_DIR "/.git")) {
        EXPECT_TRUE(version.starts_with(TOLVO_PACKAGE_VERSION "+")) << version;
        EXPECT_EQ(runShell("dpkg --compare-versions " + version + " gt " TOLVO_PACKAGE_VERSION).exitCode, 0);
    }
    EXPECT_TRUE(has(info.out, "libncursesw6")) << "found by dpkg-shlibdeps:\n" << info.out;
    EXPECT_TRUE(has(info.out, "libstdc++6")) << info.out;
    // The built-in archiver: libarchive reads the bundles, zlib deflates what it packs.
    EXPECT_TRUE(has(info.out, "libarchive13")) << info.out;
    EXPECT_TRUE(has(info.out, "zlib1g")) << info.out;
    EXPECT_TRUE(has(info.out, " Recommends: zip, unzip\n")) << info.out;
    EXPECT_TRUE(has(info.out, " Depends: adduser")) << info.out;
}

TEST(DebianPackage, ListsTheProgramsPagesAndExamples) {
    const ShellResult listing = runShell("dpkg-deb -c " + shellQuoted(packagePath()));
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    // The path ends its line in the listing, so the space before it and the newline after it rule
    // out a longer path that merely contains this one.
    for (const std::string& file : packagedFiles()) EXPECT_TRUE(has(listing.out, " " + file + "\n")) << file;
    // The examples name the programs where the package puts them.
    TempDir unpacked;
    ASSERT_EQ(runShell("dpkg-deb -x " + shellQuoted(packagePath()) + " " + shellQuoted(unpacked.path())).exitCode, 0);
    const std::string service = readFile(unpacked.file("usr/share/doc/tolvo/examples/tolvo.service"));
    EXPECT_TRUE(has(service, "ExecStart=/usr/bin/TolvoW64 Toss\n")) << service;
    // The wide MANWIDTH keeps man from breaking the line inside the path, which the substring
    // search would then miss.
    const ShellResult page =
        runShell("man -l " + shellQuoted(unpacked.file("usr/share/man/man1/TolvoW64.1.gz")), "MANWIDTH=200");
    EXPECT_TRUE(has(page.out, "/usr/share/tolvo/ftscprod.txt")) << page.out;
}

TEST(DebianPackage, ProgramsAreReleaseBuildsWithoutTheTestHook) {
    TempDir unpacked;
    ASSERT_EQ(runShell("dpkg-deb -x " + shellQuoted(packagePath()) + " " + shellQuoted(unpacked.path())).exitCode, 0);
    for (const char* program : {"TolvoW64", "TolconfW64"}) {
        const std::string binary = readFile(unpacked.file(std::string("usr/bin/") + program));
        // Without this stop an unreadable program would pass the next check, as an empty string
        // doesn't contain the variable's name either.
        ASSERT_FALSE(binary.empty()) << program;
        EXPECT_FALSE(has(binary, "TOLVO_FAULT")) << program << " reads the fault hook's variable";
    }
    const ShellResult version = runShell(shellQuoted(unpacked.file("usr/bin/TolvoW64")) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "TolvoW64 (Tolvo) 2.1.9.1\n");
}

// Debian's own checks of a package, pedantic ones included, find no error and no warning.
TEST(DebianPackage, LintianFindsNoErrorOrWarning) {
    ASSERT_EQ(runShell("command -v lintian").exitCode, 0)
        << "lintian is required for this test (Debian package lintian)";
    const ShellResult r = runShell("lintian -EvIL +pedantic --color never " + shellQuoted(packagePath()));
    std::istringstream lines(r.out);
    std::string found;
    // Info and pedantic tags start with other letters; they are shown when the test fails but
    // don't make it fail.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("E: ") || line.starts_with("W: ")) found += line + "\n";
    EXPECT_EQ(found, "") << r.out << r.err;
    // Exit code 2 is lintian's own failure, which could otherwise look like a package without
    // findings.
    EXPECT_NE(r.exitCode, 2) << "lintian failed to run:\n" << r.out << r.err;
}

// dpkg itself, on a root of its own: the package installs every file and its removal takes every one away again.
TEST(DebianPackage, InstallsIntoAScratchRootAndRemovesCleanly) {
    TempDir root;
    const std::string admin = root.file("var/lib/dpkg");
    // dpkg expects its database to exist under the root it is given; the empty status file below
    // stands for a system with no package installed.
    for (const char* sub : {"info", "updates", "triggers"}) std::filesystem::create_directories(admin + "/" + sub);
    root.write("var/lib/dpkg/status", "");
    root.write("var/lib/dpkg/available", "");
    // The force options let an ordinary user install, pass over dependencies that the empty
    // database can't show as installed, and run the maintainer scripts without a chroot, which
    // needs root.
    const std::string dpkg = "dpkg --root=" + shellQuoted(root.path()) + " --log=/dev/null --force-not-root" +
                             " --force-depends --force-script-chrootless ";
    const ShellResult installed = runShell(dpkg + "-i " + shellQuoted(packagePath()));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    // substr(2) drops the "./", so "./etc/default/tolvo" is looked up as etc/default/tolvo under
    // the root.
    for (const std::string& file : packagedFiles()) EXPECT_TRUE(isRegularFile(root.file(file.substr(2)))) << file;
    const ShellResult status = runShell(dpkg + "-s tolvo");
    EXPECT_TRUE(has(status.out, "Status: install ok installed")) << status.out << status.err;

    // A plain --remove keeps configuration files; --purge takes them too, and the list checked
    // below includes one path under /etc.
    const ShellResult removed = runShell(dpkg + "--purge tolvo");
    ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    for (const std::string& file : packagedFiles()) EXPECT_FALSE(isRegularFile(root.file(file.substr(2)))) << file;
    EXPECT_FALSE(std::filesystem::exists(root.file("usr/share/tolvo")));
    EXPECT_FALSE(std::filesystem::exists(root.file("usr/share/doc/tolvo")));
}

}  // namespace
