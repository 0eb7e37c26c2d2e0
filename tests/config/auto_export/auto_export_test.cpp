// AutoExport through the real "TolkitW64 AddNew /A" on a temporary system with JAM, Hudson, pass-through,
// Local and netmail areas: each file checked field by field against its format, and the groups file read by
// the real news server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text/field_text.h"
#include "config/config_options.h"
#include "file_bytes.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "support/jamnntpd.h"
#include "support/message_builder.h"
#include "tosser/toss_system.h"

namespace {

// AKA 1 is a point of the main address 2:5020/999, and AKA 2 lies in another net.
const FtnAddress kAka1{2, 5020, 999, 1};
const FtnAddress kAka2{2, 5021, 7, 0};

// Splits at CR LF and drops the line ends. A last line without one is reported and left out; the
// break keeps npos out of the offset sums. A CR LF at the very end adds no empty line.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Fills up with blanks but never cuts: a text longer than width comes back whole.
std::string padded(std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

class AutoExportTest : public TossRunTest {
protected:
    void SetUp() override {
        ConfigRecord& c = s.config();
        c.akaList[1].address = kAka1;
        c.akaList[2].address = kAka2;
        c.recoveryBoard = 3;
        c.netmailBoard[0] = 20;
        c.netmailBoard[1] = 20;  // the same board: one record, carrying AKA 0
        c.netmailBoard[2] = 21;
        // Board 20 gets no comment, so its records show the fallback name "Netmail Main", while
        // board 21 shows this text.
        std::strcpy(c.netBoardComment[2], "Second net");
        // Board 21 alone gets an attribute, and its behaviour value 0x18000016 differs from the
        // 0x18000014 of board 20 in one bit.
        c.netBoardAttr[2] = kBbsEchoInfo;
        std::strcpy(c.sysopName, "Test Sysop");
        s.system.setDirectory(c.sentNetmailPath, "sent");
        s.system.setDirectory(c.rcvdNetmailPath, "sent");  // the same: one folder, one line
        s.system.setDirectory(c.persMailPath, "personal");
        s.system.setDirectory(c.aeAreasBbsPath, "export");
        s.system.setDirectory(c.aeAreasGldPath, "export");
        s.system.setDirectory(c.aeFolderPath, "export");
        std::strcpy(c.aeNntpGroupsFile, "export/jamnntpd.groups");
        std::strcpy(c.aeGoldedPlusAreasFile, "export/goldedplus.cfg");
        c.genOptions |= kGenAreasBbsIncludePt;
        s.areas.clear();
        // The exports walk through each step of address shortening: same net leaves the node (2),
        // a new net is written with its node (281/5.1), the same node leaves the point (.2), and a
        // new zone needs the whole address (3:10/1).
        s.addArea({.tag = "HUDSON.ECHO",
                   .board = 10,
                   .exports = {exportTo({2, 280, 1, 0}), exportTo({2, 280, 2, 0}), exportTo({2, 281, 5, 1}),
                               exportTo({2, 281, 5, 2}), exportTo({3, 10, 1, 0})},
                   .comment = "Hudson echo"});
        // The quotes and the escape character would upset a quoted AREADEF field: there they come
        // out as single quotes and a question mark. Bit 2 of the group mask becomes the letter C;
        // areas with an empty mask get A.
        s.addArea({.tag = "JAM.ECHO",
                   .jam = s.path("msgbase/jamecho"),
                   .exports = {exportTo(kLinkA), exportTo(kLinkB)},
                   .comment = "Say \"hi\"\x1b",
                   .groupMask = 1u << 2});
        s.addArea({.tag = "PASS.ECHO", .exports = {exportTo(kLinkA)}});
        // Has an export on purpose: being Local, the area must still be listed without one.
        s.addArea({.tag = "LOCAL.JAM",
                   .jam = s.path("msgbase/localjam"),
                   .exports = {exportTo(kLinkA)},
                   .options = kAreaActive | kAreaLocal});
        // Without the active option the area appears in none of the expected lists.
        s.addArea({.tag = "OFF.ECHO", .board = 11, .options = 0});
        // The line feed would start a line of its own in the text files, so this area is refused
        // and the run ends with 1. It is added last so that tests which need a clean run can drop
        // it with pop_back().
        s.addArea({.tag = "EVIL\nAREADEF", .board = 12});
    }

    // Writes configuration and areas as they stand now, so a test can change a setting and export
    // again. The area file is removed first to be made anew; files in export/ stay until a run
    // replaces them.
    ProgramResult exportNow() {
        std::filesystem::remove(s.path("tolvo.ar"));
        s.write();
        return runProgram(s.system, "TolkitW64", {"AddNew", "/A"});
    }
    std::string exported(const std::string& name) { return s.dir.read("export/" + name); }
};

TEST_F(AutoExportTest, AreasBbsListsBasesExportsAndPassThroughOnlyWhenAsked) {
    const ProgramResult r = exportNow();
    EXPECT_EQ(r.exitCode, 1) << "a tag that would break the files is said and the run fails\n" << r.output;
    EXPECT_TRUE(has(r.output, "not exported")) << r.output;
    const std::vector<std::string> lines = crlfLines(exported("areas.bbs"));
    // Two head lines and four areas: the inactive area and the refused tag are missing.
    ASSERT_EQ(lines.size(), 6u) << exported("areas.bbs");
    EXPECT_EQ(lines[0], "2:5020/999 ! Test Sysop");
    EXPECT_TRUE(lines[1].starts_with("; Created by Tolkit-W64-")) << lines[1];
    // A Hudson area starts with its board in three digits, a JAM area with '!' and its path, a
    // pass-through area with P. The tag is filled to 19 characters and the JAM path to 29.
    EXPECT_EQ(lines[2], "010 " + padded("HUDSON.ECHO", 19) + "  2:280/1 2 281/5.1 .2 3:10/1");
    EXPECT_EQ(lines[3], "!" + padded("msgbase/jamecho", 29) + " " + padded("JAM.ECHO", 19) + "  2:5020/1 2");
    EXPECT_EQ(lines[4], "P   " + padded("PASS.ECHO", 19) + "  2:5020/1");
    EXPECT_EQ(lines[5], "!" + padded("msgbase/localjam", 29) + " " + padded("LOCAL.JAM", 19) + " ")
        << "a Local area has no exports";

    // Switches one option off and exports again over the first result: the pass-through line must
    // disappear.
    s.config().genOptions &= static_cast<uint16_t>(~kGenAreasBbsIncludePt);
    (void)exportNow();
    EXPECT_FALSE(has(exported("areas.bbs"), "PASS.ECHO"));
}

TEST_F(AutoExportTest, AreasGldAndTheGoldedPlusList) {
    (void)exportNow();
    const std::vector<std::string> lines = crlfLines(exported("areas.gld"));
    // Compared as a whole, so order, column widths and absences count as well. Mail folders and
    // special boards come first, then the netmail boards, then the areas. PASS.ECHO is missing
    // because it has no message base.
    const std::vector<std::string> expected{
        "AREADEF NETMAIL              \"Netmail area\"          0 Net FIDO netmail/ .    (Loc)",
        "AREADEF SENT_RCVD            \"Sent/Received netmail\" 0 Net FIDO sent/ . (R/O Loc)",
        "AREADEF PERSONAL_MAIL        \"Personal mail\"         0 Local FIDO personal/ . (R/O Loc)",
        "AREADEF DUP_MSGS             \"Duplicate messages\"    0 Local Hudson 2 . (R/O Loc)",
        "AREADEF BAD_MSGS             \"Bad messages\"          0 Local Hudson 1 . (R/O Loc)",
        "AREADEF RECOVERY_BOARD       \"Recovery board\"        0 Local Hudson 3 . (R/O Loc)",
        "AREADEF NETMAIL_MAIN         \"Netmail Main\"                               0 Net Hudson 20 "
        "2:5020/999.0 (Loc)",
        "AREADEF NETMAIL_AKA_2        \"Second net\"                                 0 Net Hudson 21 "
        "2:5021/7.0 (Loc)",
        "AREADEF HUDSON.ECHO          \"Hudson echo\"                                A Echo Hudson 10 "
        "2:5020/999.0 (Loc)",
        "AREADEF JAM.ECHO             \"Say 'hi'?\"                                  C Echo JAM msgbase/jamecho "
        "2:5020/999.0 (Loc)",
        "AREADEF LOCAL.JAM            \"\"                                           A Local JAM msgbase/localjam "
        "2:5020/999.0 (Loc)",
    };
    EXPECT_EQ(lines, expected);

    // The Linux editor's list: the same areas with full paths and LF line ends.
    const std::string plus = exported("goldedplus.cfg");
    // Unlike areas.gld, this list must hold no CR at all, and its paths are made absolute.
    EXPECT_FALSE(has(plus, "\r"));
    EXPECT_TRUE(has(plus, "HUDSONPATH " + s.path("msgbase/") + "\n")) << plus;
    EXPECT_TRUE(has(plus, " C Echo JAM " + s.path("msgbase/jamecho") + " 2:5020/999.0 (Loc)\n")) << plus;
    EXPECT_FALSE(has(plus, "EVIL")) << plus;
}

// One expected folder, checked against the record formats of both mailers. tag and base are used
// for IMFOLDER.CFG alone, as FOLDER.FD records are checked for no such fields. base is 0 for a
// directory, 1 for a Hudson board and 4 for a JAM area.
struct FolderRow {
    std::string path, title, tag;
    unsigned originAka, useAka, board;
    uint32_t behaviour;
    unsigned base;
};

TEST_F(AutoExportTest, FolderFilesOfBothMailers) {
    const std::vector<FolderRow> rows{
        {"sent/", "Sent/Received netmail", "Sent/Received netmail", 0, 0, 0, 0x48000024, 0},
        {"personal/", "Personal mail", "Personal mail", 0, 0, 0, 0x40000024, 0},
        {"", "Duplicate messages", "Duplicate messages", 0, 0, 2, 0x50000024, 1},
        {"", "Bad messages", "Bad messages", 0, 0, 1, 0x50000024, 1},
        {"", "Recovery board", "Recovery board", 0, 0, 3, 0x50000024, 1},
        {"", "NETMAIL MAIN", "NETMAIL MAIN", 0, 0, 20, 0x18000014, 1},
        {"", "Second net", "NETMAIL AKA 2", 2, 2, 21, 0x18000016, 1},
        {"", "HUDSON.ECHO", "HUDSON.ECHO", 0, 0, 10, 0x90000004, 1},
        {"msgbase/jamecho", "JAM.ECHO", "JAM.ECHO", 0, 0, 0, 0x81000004, 4},
        {"msgbase/localjam", "LOCAL.JAM", "LOCAL.JAM", 0, 0, 0, 0x41000000, 4},
    };
    (void)exportNow();
    const std::string fd = exported("folder.fd");
    // Ten records of 122 bytes make 1220. The fields checked below fill a record without gaps: 65
    // + 41 + 1 + 4 + 4 + 4 + 1 + 2 = 122.
    ASSERT_EQ(fd.size(), rows.size() * 122);
    for (size_t i = 0; i < rows.size(); ++i) {
        const FolderRow& row = rows[i];
        const size_t at = i * 122;
        SCOPED_TRACE("FOLDER.FD " + row.title);
        EXPECT_EQ(cString(fd, at, 65), row.path);
        EXPECT_EQ(cString(fd, at + 65, 41), row.title);
        // The cast keeps a byte above 127 from turning negative where char is signed.
        EXPECT_EQ(static_cast<uint8_t>(fd[at + 106]), row.originAka);
        EXPECT_EQ(u32(fd, at + 107), row.behaviour);
        EXPECT_EQ(u32(fd, at + 111), 0xFFFFFFFFu);
        EXPECT_EQ(u32(fd, at + 115), 0x3FFu);
        EXPECT_EQ(static_cast<uint8_t>(fd[at + 119]), row.useAka);
        EXPECT_EQ(u16(fd, at + 120), row.board);
    }

    // The same areas again, now in the other mailer's file and record format.
    s.config().mailer = 1;  // InterMail
    (void)exportNow();
    const std::string im = exported("imfolder.cfg");
    ASSERT_EQ(im.size(), rows.size() * 186);
    // These records are 186 bytes long and place the fields differently, with the kind of base in
    // a byte of its own at 65. JAM rows therefore lose the bit 0x01000000: 0x81000004 is expected
    // as 0x80000004.
    for (size_t i = 0; i < rows.size(); ++i) {
        const FolderRow& row = rows[i];
        const size_t at = i * 186;
        SCOPED_TRACE("IMFOLDER.CFG " + row.title);
        EXPECT_EQ(cString(im, at, 65), row.path);
        EXPECT_EQ(static_cast<uint8_t>(im[at + 65]), row.base);
        EXPECT_EQ(cString(im, at + 66, 39), row.tag);
        EXPECT_EQ(static_cast<uint8_t>(im[at + 105]), row.originAka);
        EXPECT_EQ(cString(im, at + 106, 41), row.title);
        EXPECT_EQ(static_cast<uint8_t>(im[at + 147]), row.useAka);
        EXPECT_EQ(u16(im, at + 148), row.board);
        // A JAM area has no base bit of its own here.
        EXPECT_EQ(u32(im, at + 158), row.base == 4 ? row.behaviour & ~0x01000000u : row.behaviour);
        EXPECT_EQ(u32(im, at + 166), 0xFFFFFFFFu);
        EXPECT_EQ(u32(im, at + 170), 0x3FFu);
    }
}

TEST_F(AutoExportTest, FolderOrderByCommentPutsTheLaterOfEqualKeysFirst) {
    // Boards from 30 up are used by these areas alone, which lets the loop below tell them from
    // the mail folders and special boards.
    s.areas.clear();
    s.addArea({.tag = "FIRST", .board = 30, .comment = "same"});
    s.addArea({.tag = "AAA", .board = 31, .comment = "Zulu"});
    // Equal to the comment of FIRST apart from case, so the two keys tie; this later area must
    // come out first.
    s.addArea({.tag = "SECOND", .board = 32, .comment = "SAME"});
    s.addArea({.tag = "NOCOMMENT", .board = 33});
    s.config().genOptions |= kGenFolderUseComment;
    (void)exportNow();
    const std::string fd = exported("folder.fd");
    std::vector<std::string> titles;
    // Steps by whole records, and the bound keeps a short rest at the end from being read.
    for (size_t at = 0; at + 122 <= fd.size(); at += 122)
        if (u16(fd, at + 120) >= 30) titles.push_back(cString(fd, at + 65, 41));
    // Titles are the comments; the area without one shows its tag.
    EXPECT_EQ(titles, (std::vector<std::string>{"NOCOMMENT", "SAME", "same", "Zulu"}));
}

TEST_F(AutoExportTest, NothingSetTouchesNothingAndAFailedWriteIsSaid) {
    ConfigRecord& c = s.config();
    // An empty first character switches an output off.
    for (char* field :
         {c.aeAreasBbsPath, c.aeAreasGldPath, c.aeFolderPath, c.aeNntpGroupsFile, c.aeGoldedPlusAreasFile})
        field[0] = '\0';
    s.areas.pop_back();  // the refused tag
    // Removed so that a run that writes an export after all is noticed by the directory coming
    // back.
    std::filesystem::remove_all(s.path("export"));
    ProgramResult r = exportNow();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(s.path("export")));

    // A file that cannot be written is said and the run fails; the other outputs are still written.
    std::strcpy(c.aeNntpGroupsFile, "no/such/dir/groups");
    s.system.setDirectory(c.aeAreasBbsPath, "export");
    r = exportNow();
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Can't open the NNTP groups file for output")) << r.output;
    EXPECT_TRUE(std::filesystem::exists(s.path("export/areas.bbs")));
}

TEST_F(AutoExportTest, TheNewsServerServesEveryJamAreaOfTheGroupsFile) {
    const auto server = findJamnntpd();
    // A missing server fails the test and prints the install hint; it is not skipped.
    ASSERT_TRUE(server.has_value()) << kJamnntpdInstallHint;
    // Drops the refused tag, since the runs below must end with 0.
    s.areas.pop_back();
    s.write();
    // Tossing this packet puts one message into the JAM.ECHO base, so the server has something to
    // count.
    s.dropPacket("inbound/", "00000001.pkt", fromA(), {echoMessage("JAM.ECHO", "to be read", kLinkA)});
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    {  // a Local area gets its messages from a reader, not from links
        JamSettings settings;
        settings.messageBaseDir = s.path("msgbase/");
        // Kept inside the block so that the bases object is gone before the export and the server
        // use the files.
        JamBases reader(settings);
        MessageRecord m = makeMessage({.from = "Test Sysop", .to = "All", .subject = "local", .text = "local\r"}, 64);
        ASSERT_TRUE(jamWriteMessage(reader, s.path("msgbase/localjam"), m, MessageSource::local));
    }
    // Called directly because exportNow() would delete the area file and write it again after the
    // toss.
    r = runProgram(s.system, "TolkitW64", {"AddNew", "/A"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string groups = exported("jamnntpd.groups");
    // A line holds the tag, the group letter, the main address and the full base path. The Local
    // area is marked with a leading '$'.
    EXPECT_TRUE(has(groups, "JAM.ECHO C 2:5020/999 " + s.path("msgbase/jamecho") + "\n")) << groups;
    EXPECT_TRUE(has(groups, "$LOCAL.JAM A 2:5020/999 " + s.path("msgbase/localjam") + "\n")) << groups;
    EXPECT_FALSE(has(groups, "HUDSON.ECHO")) << "only JAM areas";

    // Groups C and A readable from here.
    JamnntpdFiles files = jamnntpdFilesIn(s.dir.path(), groups, s.dir.file("echomail.jam"));
    // The letters must cover the groups in the file above, C for JAM.ECHO and A for LOCAL.JAM. The
    // unnamed stream closes at the end of this statement, so the file is complete before the
    // server reads it.
    std::ofstream(files.allow) << "127.0.0.1 AC AC\n";
    for (const char* group : {"JAM.ECHO", "LOCAL.JAM"}) {
        const NntpGroupListing listing = listGroupWithJamnntpd(*server, files, group);
        ASSERT_EQ(listing.error, "") << group << "\n" << s.dir.read("nntp.log");
        // One message each: the tossed one in JAM.ECHO and the one written directly in LOCAL.JAM.
        EXPECT_EQ(listing.count, 1u) << group << ": " << listing.groupLine;
    }
}

}  // namespace
