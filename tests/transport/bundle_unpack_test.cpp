#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_builders.h"
#include "common/text/crc32.h"
#include "common/text/field_text.h"
#include "config/archiver_commands.h"
#include "config/config_defaults.h"
#include "outbound_fixture.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/bundle_unpack.h"

namespace {

namespace fs = std::filesystem;

// Protected inheritance still lets the tests reach cfg, temp and inbound(), since TEST_F makes
// each test a class derived from this one.
class BundleUnpack : public ::testing::Test, protected OutboundFixture {
protected:
    // The slot has to match the archive type found in the bundle. The tests use 0 for arc, 1 for
    // zip, 2 for LZH, 5 for arj and 9 for the general unpacker.
    void setUnpack(int slot, const std::string& line) { setFieldText(cfg.unarcCmd[slot], line); }
    // Sorted because directory order is not fixed. Directories and dot names are listed too, so an
    // exact comparison also shows that no private .unpack- directory was left.
    std::vector<std::string> inboundNames() { return sorted(listDirectory(inbound())); }
    std::vector<std::string> unpack(const std::string& name) { return sorted(unpackBundle(cfg, {inbound(name), 0})); }
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
    // runs on.
    void makeWith(const std::vector<std::string>& args) {
        ASSERT_TRUE(programOnPath(args[0])) << args[0] << " is missing";
        ASSERT_TRUE(runProgram(args, temp.path()).succeeded()) << args[0];
    }
    std::string packet = packetBytes({2, 5020, 1, 0}, {2, 5020, 999, 0}, std::string(500, 'm'));
};

TEST_F(BundleUnpack, ZipBundleIsUnpackedIntoInboundAndDeleted) {
    temp.write("0000fffc.pkt", packet);
    temp.write("notes.txt", "not mail");
    // With -j zip stores bare file names without the temporary path. The text file is there to
    // show that a member that is not mail is dropped with the bundle.
    makeWith({"zip", "-j", "-q", inbound("0000FFFC.MO0"), temp.file("0000fffc.pkt"), temp.file("notes.txt")});
    EXPECT_EQ(unpack("0000FFFC.MO0"), (std::vector<std::string>{"0000fffc.pkt"}));
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"0000fffc.pkt"}));
    EXPECT_EQ(temp.read("in/0000fffc.pkt"), packet);
}

// Started ahead, the archiver says nothing until the bundle's turn, and ends as it would have then;
// one that is never taken, or that another bundle's turn meets, leaves the bundle as it was.
TEST_F(BundleUnpack, StartedAheadEndsAsInItsTurn) {
    setUnpack(1, "unzip -o -j -qq %a -d %f");
    temp.write("in/a.mo0", zipArchive({{"a.pkt", "mail a"}}));
    // The zip signature is enough for the type to be recognised, so unzip is started and then
    // fails on the rest. That is why this bundle ends as .unpack_error and not as
    // .unknown_archiver.
    temp.write("in/b.mo1", "PK\x03\x04 truncated");
    temp.write("in/c.mo2", zipArchive({{"c.pkt", "mail c"}}));
    const InboundBundle a{inbound("a.mo0"), 0}, b{inbound("b.mo1"), 0}, c{inbound("c.mo2"), 0};

    std::unique_ptr<UnpackAhead> ahead = startUnpackAhead(cfg, a);
    ASSERT_NE(ahead, nullptr);
    // The run is handed over by move, so the bundle is unpacked by the archiver already started,
    // and ahead is empty and can take the next one.
    EXPECT_EQ(unpackBundle(cfg, a, std::move(ahead)), (std::vector<std::string>{"a.pkt"}));
    ahead = startUnpackAhead(cfg, b);
    ASSERT_NE(ahead, nullptr);
    EXPECT_TRUE(unpackBundle(cfg, b, std::move(ahead)).empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"a.pkt", "b.mo1.unpack_error", "c.mo2"}));

    startUnpackAhead(cfg, c).reset();  // dropped
    ahead = startUnpackAhead(cfg, c);
    EXPECT_EQ(unpackBundle(cfg, a, std::move(ahead)), std::vector<std::string>{});  // a is gone; c's run is dropped
    // The same list as before: two dropped runs for c.mo2 left neither packets nor a private
    // directory, and the bundle kept its name.
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"a.pkt", "b.mo1.unpack_error", "c.mo2"}));
    EXPECT_EQ(temp.read("in/a.pkt"), "mail a");

    // A Pre-Unpack program must run first: no start ahead.
    setFieldText(cfg.preUnarcCmd, "true");
    EXPECT_EQ(startUnpackAhead(cfg, c), nullptr);

    // What a killed run leaves behind goes at the next start.
    ASSERT_TRUE(fs::create_directories(inbound(".unpack-Ab12Cd/sub")));
    // There is no held bundle in this directory, so recovery deletes the contents instead of
    // moving them to inbound. Compare InterruptedUnpackIsFinishedOnce.
    temp.write("in/.unpack-Ab12Cd/sub/x.pkt", "partial");
    recoverUnpackDirectories(inbound());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"a.pkt", "b.mo1.unpack_error", "c.mo2"}));
}

TEST_F(BundleUnpack, HostileMembersStayConfined) {
    // Lies beside inbound, not in it. Its text is the witness: a write through a relative path, an
    // absolute path or the link would change it.
    temp.write("outside.pkt", "original");
    const std::string outside = temp.file("outside.pkt");
    const std::string zip = zipArchive({
        {"../outside.pkt", "overwritten"},
        {"../../escaped.pkt", "escaped"},
        {outside, "absolute"},
        {"link.pkt", outside, true},
        {"sub/deep.pkt", "deep"},
        {"readme.txt", "text"},
        {"GOOD.PKT", "good"},
        {"list.bcl", "bcl"},
    });
    const std::vector<std::string> outsideNames{"in", "out", "outside.pkt", "unzip-ok.sh"};
    // Looks in three places: the text of the outside file, the parent of the temporary directory,
    // and the full list of names in the temporary directory itself. It is called after both
    // passes, so unzip-ok.sh must exist before the first one.
    auto checkNothingEscaped = [&] {
        EXPECT_EQ(temp.read("outside.pkt"), "original");
        EXPECT_FALSE(fs::exists(fs::path(temp.path()).parent_path() / "escaped.pkt"));
        EXPECT_EQ(sorted(listDirectory(temp.path())), outsideNames);
    };
    // unzip warns about the paths it strips and exits 1: the bundle is then an unpack error.
    temp.write("unzip-ok.sh", "#!/bin/sh\nunzip -o -qq \"$1\" -d \"$2\"\nexit 0\n");
    ::chmod(temp.file("unzip-ok.sh").c_str(), 0755);
    temp.write("in/hostile.we1", zip);
    // Stops the test if the archive is not taken for zip, since the slot 1 commands below would
    // then not be what runs.
    ASSERT_EQ(detectArchiveType(inbound("hostile.we1")), kArchiverZip);
    // Paths kept on purpose: the private directory must confine what unzip writes.
    setUnpack(1, "unzip -o -qq %a -d %f");
    EXPECT_TRUE(unpack("hostile.we1").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"hostile.we1.unpack_error"}));
    checkNothingEscaped();

    // The same members with the warning ignored: only the plain mail files at the top come up
    // (unzip put the "../" members there); the link, the subdirectories and the text go.
    fs::remove(inbound("hostile.we1.unpack_error"));
    temp.write("in/hostile.we1", zip);
    // The script always exits 0, which hides unzip's warning status. The choice of files to bring
    // up then rests on unpackBundle alone.
    setUnpack(1, temp.file("unzip-ok.sh") + " %a %f");
    // GOOD.PKT shows that the extension matches in capitals too, and list.bcl that .bcl counts as
    // mail. The absolute member was unpacked under subdirectories and is dropped with
    // sub/deep.pkt.
    const std::vector<std::string> mail{"GOOD.PKT", "escaped.pkt", "list.bcl", "outside.pkt"};
    EXPECT_EQ(unpack("hostile.we1"), mail);
    EXPECT_EQ(inboundNames(), mail);
    EXPECT_EQ(temp.read("in/GOOD.PKT"), "good");
    // Written from the "../outside.pkt" member into inbound, while the file of the same name
    // outside keeps its own text.
    EXPECT_EQ(temp.read("in/outside.pkt"), "overwritten");
    checkNothingEscaped();
}

TEST_F(BundleUnpack, NameTakenInInboundGetsANumber) {
    temp.write("in/a.pkt", "waiting");
    temp.write("in/dup.mo0", zipArchive({{"a.pkt", "new"}}));
    // The packet already waiting is not overwritten; the new one gets "_1" in front of its
    // extension, and the returned list gives the new name.
    EXPECT_EQ(unpack("dup.mo0"), (std::vector<std::string>{"a_1.pkt"}));
    EXPECT_EQ(temp.read("in/a.pkt"), "waiting");
    EXPECT_EQ(temp.read("in/a_1.pkt"), "new");
}

TEST_F(BundleUnpack, ArchiverThatExtractsNothingKeepsTheBundle) {
    // A packet left from an earlier run must not make the bundle look unpacked.
    temp.write("in/old.pkt", "earlier");
    temp.write("in/b.mo0", zipArchive({{"x.pkt", "mail"}}));
    // The command succeeds but writes nothing. Exit status 0 alone must not delete the bundle, or
    // its mail would be lost, so it stays under its own name.
    setUnpack(1, "true %a %f");
    EXPECT_TRUE(unpack("b.mo0").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"b.mo0", "old.pkt"}));
}

TEST_F(BundleUnpack, FailuresRenameTheBundle) {
    const std::string zip = zipArchive({{"x.pkt", "mail"}});
    struct Case {
        const char* what;
        std::string bytes;
        int slot;
        std::string line;
        std::string renamedTo;
        std::string said;
    };
    const Case cases[] = {
        {"archiver fails", zip, 1, "false", "b.mo0.unpack_error", "Decompressing"},
        // Without GUS either, the message names the bundle's own method (a format the built-in archiver reads
        // would fall back to it).
        {"no command for the type", std::string("\x60\xEA") + std::string(40, 'j'), 5, "", "b.mo0.undefined_archiver",
         "Archive decompression program for arj method not defined"},
        {"unknown format", std::string(40, 'q'), 1, "unzip -o -j -qq %a -d %f", "b.mo0.unknown_archiver",
         "Unknown archiving utility used"},
    };
    for (const Case& c : cases) {
        fs::remove_all(inbound());
        fs::create_directory(inbound());
        temp.write("in/b.mo0", c.bytes);
        setUnpack(c.slot, c.line);
        setUnpack(kSlotGus, "");
        testing::internal::CaptureStdout();
        EXPECT_TRUE(unpack("b.mo0").empty()) << c.what;
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(inboundNames(), (std::vector<std::string>{c.renamedTo})) << c.what;
    }
}

TEST_F(BundleUnpack, MissingCommandFallsBackToTheGeneralUnpacker) {
    temp.write("in/b.mo0", zipArchive({{"x.pkt", "mail"}}));
    setUnpack(1, "");
    setUnpack(9, "unzip -o -j -qq %a -d %f");
    EXPECT_EQ(unpack("b.mo0"), (std::vector<std::string>{"x.pkt"}));
}

TEST_F(BundleUnpack, TooShortFileIsLeftAlone) {
    // One byte is too few to tell the type. Unlike the 40 unknown bytes above, this is not
    // renamed, so a file still growing can be tried again.
    temp.write("in/b.mo0", "P");
    EXPECT_TRUE(unpack("b.mo0").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"b.mo0"}));
}

TEST_F(BundleUnpack, NameWithControlBytesIsSkipped) {
    // Contains an ESC byte. The archive itself is valid, so the name alone is what makes
    // unpackBundle pass over it, without renaming.
    const std::string name = "bad\x1b[2J.mo0";
    temp.write("in/" + name, zipArchive({{"x.pkt", "mail"}}));
    EXPECT_TRUE(unpack(name).empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{name}));
}

// The shipped defaults ("" for the line) and other lines that work with Debian's archivers.
TEST_F(BundleUnpack, OtherArchiversOfDebian) {
    temp.write("c0de0001.pkt", packet);
    const std::string member = temp.file("c0de0001.pkt");
    const ConfigRecord defaults = newConfigRecord(0, ArchiverCommands::defaults);
    struct Case {
        const char* what;
        std::vector<std::string> make;  // empty: the bundle is written by the test
        std::string bundle;
        int slot;
        std::string unpackLine;
    };
    const Case cases[] = {
        {"arj", {"arj", "a", "-e", "-y", inbound("j.mo0"), member}, "j.mo0", 5, ""},
        {"arc by default", {"arc", "aw", inbound("d.mo0"), member}, "d.mo0", 0, ""},
        {"lhasa by default", {}, "g.mo0", 2, ""},
        {"7zip as the general unpacker", {"arj", "a", "-e", "-y", inbound("u.mo0"), member}, "u.mo0", kSlotGus, ""},
        {"7zip reads arj", {"arj", "a", "-e", "-y", inbound("k.mo0"), member}, "k.mo0", 5, "7zz e -y -bd -o%f %a"},
        {"arc extracts into its current directory", {"arc", "aw", inbound("c.mo0"), member}, "c.mo0", 0, "arc xow %a"},
        {"7zip writes zip",
         {"7zz", "a", "-tzip", "-bd", inbound("s.mo0"), member},
         "s.mo0",
         1,
         "unzip -o -j -qq %a -d %f"},
        {"lhasa", {}, "h.mo0", 2, "lha -xqw=%f %a"},
        {"7zip reads lzh", {}, "l.mo0", 2, "7zz e -y -bd -o%f %a"},
    };
    for (const Case& c : cases) {
        fs::remove_all(inbound());
        fs::create_directory(inbound());
        if (c.make.empty())
            temp.write("in/" + c.bundle, lzhArchive("c0de0001.pkt", packet));
        else
            makeWith(c.make);
        const std::string line =
            c.unpackLine.empty() ? std::string(fieldText(defaults.unarcCmd[c.slot])) : c.unpackLine;
        setUnpack(c.slot, line);
        if (c.slot == kSlotGus) setUnpack(kSlotArj, "");
        const std::string program = line.substr(0, line.find(' '));
        ASSERT_TRUE(programOnPath(program)) << program << " is missing";
        EXPECT_EQ(unpack(c.bundle), (std::vector<std::string>{"c0de0001.pkt"})) << c.what;
        EXPECT_EQ(inboundNames(), (std::vector<std::string>{"c0de0001.pkt"})) << c.what;
        EXPECT_EQ(temp.read("in/c0de0001.pkt"), packet) << c.what;
    }
}

}  // namespace

namespace {

class BundleUnpackFaults : public BundleUnpack {
protected:
    void SetUp() override { setUnpack(1, "unzip -o -j -qq %a -d %f"); }
    void dropZip(const std::string& name, const std::vector<ZipMember>& members) {
        temp.write("in/" + name, zipArchive(members));
    }
    // Returns the full path for use in a command line. The script lies outside inbound, so
    // clearing inbound between cases does not remove it; owner_all makes it executable.
    std::string script(const std::string& name, const std::string& body) {
        temp.write(name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(temp.file(name), fs::perms::owner_all);
        return temp.file(name);
    }
};

// Names the archiver would take for patterns or options reach it only as the link's plain name.
TEST_F(BundleUnpackFaults, SpecialCharactersInNamesUnpackOnlyThatBundle) {
    // If "*.su0" reached unzip as a pattern it would also match a.su0, and other1.pkt would turn
    // up in inbound. "-x.th0" would be read as an option, and "a b.fr0" would split in two if the
    // line were cut after the name was put in.
    const char* names[] = {"*.su0", "?.mo0", "[ab].tu0", "a]b.we0", "-x.th0", "a b.fr0", "q'\"\\.sa0", "*.s[a"};
    for (const char* name : names) {
        fs::remove_all(inbound());
        fs::create_directory(inbound());
        dropZip("a.su0", {{"other1.pkt", "other one"}});
        dropZip("b.mo0", {{"other2.pkt", "other two"}});
        dropZip(name, {{"own.pkt", "its own"}});
        EXPECT_EQ(unpack(name), (std::vector<std::string>{"own.pkt"})) << name;
        EXPECT_EQ(inboundNames(), (std::vector<std::string>{"a.su0", "b.mo0", "own.pkt"})) << name;
        EXPECT_EQ(temp.read("in/own.pkt"), "its own") << name;
    }
}

// A run killed after the bundle was taken out of inbound: the next one moves the rest and deletes it; one
// killed before leaves the bundle in inbound for another unpack.
TEST_F(BundleUnpackFaults, InterruptedUnpackIsFinishedOnce) {
    ASSERT_TRUE(fs::create_directories(inbound(".unpack-Held01/files")));
    ASSERT_TRUE(fs::create_directories(inbound(".unpack-Held01/held")));
    temp.write("in/first.pkt", "moved before the kill");
    temp.write("in/.unpack-Held01/files/second.pkt", "still to move");
    // A bundle under held means that its unpacking was complete. Recovery moves what is left in
    // files and does not unpack again: second.pkt must read "still to move", not "y", and
    // first.pkt must not come a second time.
    temp.write("in/.unpack-Held01/held/b.mo0", zipArchive({{"first.pkt", "x"}, {"second.pkt", "y"}}));
    ASSERT_TRUE(fs::create_directories(inbound(".unpack-Early1/files")));
    // Without a held bundle the unpacked file is thrown away, as c.tu0 in inbound will give it
    // again; moving both would deliver the mail twice.
    temp.write("in/.unpack-Early1/files/c.pkt", "unpacked, bundle not taken");
    dropZip("c.tu0", {{"c.pkt", "mail c"}});
    recoverUnpackDirectories(inbound());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"c.tu0", "first.pkt", "second.pkt"}));
    EXPECT_EQ(temp.read("in/second.pkt"), "still to move");
}

// A member that cannot be moved keeps its bundle (held aside) until a later run moved it.
TEST_F(BundleUnpackFaults, MemberThatCannotBeMovedKeepsTheBundle) {
    // 251 + 4 = 255 bytes, the usual limit for a file name on Linux. "_1" would make it 257, so
    // the clash cannot be solved by renaming.
    const std::string longName = std::string(251, 'x') + ".pkt";  // no room for a number in front of ".pkt"
    temp.write("in/" + longName, "already there");
    dropZip("b.mo0", {{"fine.pkt", "moved"}, {longName, "cannot move"}});
    EXPECT_EQ(unpack("b.mo0"), (std::vector<std::string>{"fine.pkt"}));
    std::vector<std::string> names = inboundNames();
    ASSERT_EQ(names.size(), 3u);
    // The dot sorts before the letters, so the private directory comes first, then fine.pkt, then
    // the long name.
    EXPECT_EQ(names[0].rfind(".unpack-", 0), 0u) << "the bundle waits in its private directory";
    EXPECT_EQ(names[1], "fine.pkt");
    EXPECT_TRUE(fs::exists(inbound(names[0] + "/held/b.mo0")));

    // With the name free again, recovery can move the waiting member, after which the held bundle
    // and its directory go.
    ASSERT_TRUE(fs::remove(inbound(longName)));
    recoverUnpackDirectories(inbound());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"fine.pkt", longName}));
    EXPECT_EQ(temp.read("in/" + longName), "cannot move");
}

// Failures that the next run may not meet leave the bundle under its name; a broken bundle is set aside.
TEST_F(BundleUnpackFaults, PassingFailuresKeepTheBundle) {
    struct Case {
        const char* what;
        std::string line;
        std::string left;
    };
    // Exit status 50 is what unzip gives for a full disk, and that case keeps the bundle, while
    // the plain status 1 of false sets it aside. The hanging script uses exec, so the process that
    // is stopped is the sleep itself.
    const Case cases[] = {
        {"program missing", "no-such-unpacker-here %a %f", "b.mo0"},
        {"disk full", script("full", "echo 'write error (disk full?).  Continue? (y/n/^C)'; exit 50") + " %a %f",
         "b.mo0"},
        {"program hangs", script("hang", "exec sleep 30"), "b.mo0"},
        {"program fails", "false", "b.mo0.unpack_error"},
    };
    // Limits the hanging case, which would otherwise sleep for 30 seconds. The environment belongs
    // to the whole test process, so it is cleared after the loop; EXPECT does not leave the
    // function, so that line is reached even when a case fails.
    setenv("TOLVO_PROGRAM_TIMEOUT", "1", 1);
    for (const Case& c : cases) {
        fs::remove_all(inbound());
        fs::create_directory(inbound());
        dropZip("b.mo0", {{"x.pkt", "mail"}});
        setUnpack(1, c.line);
        EXPECT_TRUE(unpack("b.mo0").empty()) << c.what;
        EXPECT_EQ(inboundNames(), (std::vector<std::string>{c.left})) << c.what;
    }
    unsetenv("TOLVO_PROGRAM_TIMEOUT");
}

}  // namespace
