/*
 * Checks how an archiver command line becomes an argument list and how the program is then run.
 * programArguments is tested alone with fixed paths; runExternalProgram is tested with a small
 * recording script whose output shows what the child process really received. Its result is 0 on
 * success and 1 for the failures tried here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transport/bundles/external_program.h"

namespace {

using Args = std::vector<std::string>;

TEST(ProgramArguments, SubstitutionAndAppendedPaths) {
    struct Case {
        const char* line;
        Args expected;
    };
    // "%%" is no escape: in "%a%f%%p" the first percent sign is copied and the second starts %p,
    // which gives "%/box" at the end.
    const Case cases[] = {
        {"zip -j -q %a %f", {"zip", "-j", "-q", "/in/b.mo0", "/in/x.pkt"}},
        // No %a or %f: both paths are appended.
        {"PKZip.Exe -ex", {"PKZip.Exe", "-ex", "/in/b.mo0", "/in/x.pkt"}},
        // %p alone does not count as naming the archive or the file.
        {"prog %p", {"prog", "/box", "/in/b.mo0", "/in/x.pkt"}},
        // Markers inside a word; blanks in runs are one separator.
        {"  7zz   e -o%f  %a ", {"7zz", "e", "-o/in/x.pkt", "/in/b.mo0"}},
        {"tool %a%f%%p", {"tool", "/in/b.mo0/in/x.pkt%/box"}},
        {"", {}},
        {"    ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programArguments(c.line, "/in/b.mo0", "/in/x.pkt", "/box"), c.expected) << c.line;
}

TEST(ProgramArguments, OneTrailingSeparatorOfFileAndExtraIsRemoved) {
    // One separator goes, not all of them: "/in//" becomes "/in/". A backslash counts as well,
    // while the archive path "/a/" is left as it is.
    EXPECT_EQ(programArguments("p %a %f %p", "/a/", "/in//", "C:\\box\\"), (Args{"p", "/a/", "/in/", "C:\\box"}));
}

TEST(ProgramArguments, SubstitutedValuesAreNotScannedAgain) {
    // A hostile name holding a marker stays as it is.
    EXPECT_EQ(programArguments("p %a %f", "/in/%f.mo0", "dir", ""), (Args{"p", "/in/%f.mo0", "dir"}));
}

class ExternalProgram : public ::testing::Test {
protected:
    TempDir temp;
    std::string script;

    void SetUp() override {
        // Writes its argument count and each argument on a line of its own.
        script = temp.file("record.sh");
        // The first argument names the record file and is shifted away, so the count covers only
        // what follows it.
        temp.write("record.sh",
                   "#!/bin/sh\nout=\"$1\"; shift\necho $# > \"$out\"\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\nexit 0\n");
        ::chmod(script.c_str(), 0755);
    }
};

TEST_F(ExternalProgram, NameWithShellCharactersArrivesAsOneArgument) {
    const std::string hostile = temp.file("x;touch pwned $(id) `id`.mo0");
    const std::string line = script + " " + temp.file("args") + " %a %f";
    ASSERT_EQ(runExternalProgram("zip", line, hostile, temp.path(), {}), 0);
    // A count of 2 shows that the blanks, quotes and semicolon in the name did not split it.
    EXPECT_EQ(temp.read("args"), "2\n" + hostile + "\n" + temp.path() + "\n");
    EXPECT_FALSE(std::ifstream(temp.file("pwned")).good());
}

TEST_F(ExternalProgram, RelativeArchivePathIsMadeAbsolute) {
    const std::string line = script + " " + temp.file("args") + " %a";
    ASSERT_EQ(runExternalProgram("zip", line, "-rf.mo0", {}, {}), 0);
    const std::string args = temp.read("args");
    ASSERT_GT(args.size(), 3u);
    // The name now starts with a slash, so a program cannot take "-rf.mo0" for options.
    EXPECT_EQ(args.substr(0, 3), "1\n/");
    EXPECT_NE(args.find("/-rf.mo0\n"), std::string::npos);
}

TEST_F(ExternalProgram, FailuresGiveOne) {
    EXPECT_EQ(runExternalProgram("zip", "", "/a", "/b", {}), 1);
    EXPECT_EQ(runExternalProgram("zip", "no-such-program-here %a", "/a", "/b", {}), 1);
    EXPECT_EQ(runExternalProgram("zip", "false", "/a", "/b", {}), 1);
    EXPECT_EQ(runExternalProgram("zip", "true", "/a", "/b", {}), 0);
}

TEST_F(ExternalProgram, WorkingDirectoryIsTheChildsOnly) {
    ::mkdir(temp.file("work").c_str(), 0700);
    const std::string line = script + " here %a";
    // The script writes to the relative name "here", so the record turns up in work only if the
    // child was started there.
    ASSERT_EQ(runExternalProgram("zoo", line, "/x", {}, {}, temp.file("work")), 0);
    EXPECT_EQ(temp.read("work/here"), "1\n/x\n");
}

}  // namespace
