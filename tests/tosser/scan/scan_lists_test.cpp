// The lists Scan reads: parsing, and taking them away from writers that keep appending.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"
#include "tosser/scan/scan_lists.h"

namespace {

// Checks how the two list formats are parsed and how a list is taken and given back around a scan.
// claimScanList moves the list to a second name and returns its contents, so that other programs
// can start a new list meanwhile; finishScanList then deletes that copy after a success or puts
// its entries back after a failure. The tests play the other program by writing a list between the
// two calls. A list that cannot be written is read in place instead.
std::string u16Bytes(std::initializer_list<uint16_t> values) {
    std::string out;
    for (uint16_t v : values) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class ScanListTest : public ::testing::Test {
protected:
    TempDir tmp;
    // Built from tmp, so it must be declared after it. The slash at the end is needed because file
    // names are joined on directly.
    std::string dir = tmp.path() + "/";
};

}  // namespace

TEST(ScanListParse, EchomailJamLines) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, uint32_t>> expected;
    };
    // The path ends at the first blank and the number at the first character that is not a digit:
    // "4 trailing" gives 4 and "x" gives 0. An empty line has no blank either, so it ends the list
    // and the entry for /jam/b after it is not returned.
    const Case cases[] = {
        {"", {}},
        {"/jam/fido 12\n/jam/other 3\n", {{"/jam/fido", 12}, {"/jam/other", 3}}},
        {"/jam/fido 12\r\n/jam/b 7\r\n", {{"/jam/fido", 12}, {"/jam/b", 7}}},
        {"/jam/fido 12", {{"/jam/fido", 12}}},                     // last line without a line end
        {"/jam/a 1\nno-blank-here\n/jam/b 2\n", {{"/jam/a", 1}}},  // a line without a blank ends the list
        {"/jam/a 1\n\n/jam/b 2\n", {{"/jam/a", 1}}},
        {"/jam/a x\n", {{"/jam/a", 0}}},
        {"C:\\JAM\\FIDO 4 trailing\n", {{"C:\\JAM\\FIDO", 4}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, uint32_t>> got;
        for (const JamListEntry& e : parseEchomailJam(c.text)) got.emplace_back(e.path, e.number);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(ScanListParse, RecordNumbersAreLittleEndianAndAnOddByteIsIgnored) {
    // 0x1234 is stored as the bytes 0x34 and 0x12; 0 and 65535 are the ends of the range and are
    // ordinary record numbers, not end marks.
    EXPECT_EQ(parseRecordList(u16Bytes({0, 1, 0x1234, 65535})), (std::vector<uint16_t>{0, 1, 0x1234, 65535}));
    // Three bytes hold one whole number, 7, and the byte left over is dropped.
    EXPECT_EQ(parseRecordList(u16Bytes({7}) + "x"), (std::vector<uint16_t>{7}));
    EXPECT_TRUE(parseRecordList("").empty());
}

TEST_F(ScanListTest, MissingListIsNotPresent) {
    ClaimedList list = claimScanList(dir, kEchomailJamName, ScanListKind::text);
    EXPECT_FALSE(list.present);
    EXPECT_TRUE(list.contents.empty());
    // Finishing a list that was not there succeeds and creates no file, so a caller need not test
    // present first.
    EXPECT_TRUE(finishScanList(list, true, ScanListKind::text));
    EXPECT_FALSE(exists(dir + "echomail.jam"));
}

TEST_F(ScanListTest, LinesAppendedWhileTheListIsWorkedOnStayForTheNextRun) {
    tmp.write("echomail.jam", "/jam/a 1\n");
    ClaimedList list = claimScanList(dir, kEchomailJamName, ScanListKind::text);
    ASSERT_TRUE(list.present);
    EXPECT_EQ(list.contents, "/jam/a 1\n");
    EXPECT_FALSE(exists(dir + "echomail.jam")) << "taken away before it is read";
    EXPECT_TRUE(exists(claimedListPath(dir, kEchomailJamName)));

    tmp.write("echomail.jam", "/jam/b 2\n");  // an editor writes meanwhile
    // Success deletes the claimed copy only; the list written since then is not touched.
    ASSERT_TRUE(finishScanList(list, true, ScanListKind::text));
    EXPECT_FALSE(exists(claimedListPath(dir, kEchomailJamName)));
    EXPECT_EQ(tmp.read("echomail.jam"), "/jam/b 2\n");
}

TEST_F(ScanListTest, AFailedScanPutsItsEntriesBackBesideNewOnes) {
    tmp.write("echomail.jam", "/jam/a 1");  // no line end after the last entry
    ClaimedList list = claimScanList(dir, kEchomailJamName, ScanListKind::text);
    tmp.write("echomail.jam", "/jam/b 2\n");
    ASSERT_TRUE(finishScanList(list, false, ScanListKind::text));
    EXPECT_FALSE(exists(claimedListPath(dir, kEchomailJamName)));
    std::vector<std::string> paths;
    for (const JamListEntry& e : parseEchomailJam(tmp.read("echomail.jam"))) paths.push_back(e.path);
    // The old entry is added behind the new one, so the order is b, a, and both still parse as
    // separate lines.
    EXPECT_EQ(paths, (std::vector<std::string>{"/jam/b", "/jam/a"}));

    // Without a new list the entries come back as the list itself.
    list = claimScanList(dir, kEchomailBbsName, ScanListKind::recordNumbers);
    EXPECT_FALSE(list.present);
    tmp.write("echomail.bbs", u16Bytes({4, 5}));
    list = claimScanList(dir, kEchomailBbsName, ScanListKind::recordNumbers);
    ASSERT_TRUE(finishScanList(list, false, ScanListKind::recordNumbers));
    EXPECT_EQ(tmp.read("echomail.bbs"), u16Bytes({4, 5}));
}

TEST_F(ScanListTest, CopyLeftByAnInterruptedRunIsReadAgain) {
    // The name is the one a claimed list gets, so this stands for a run that stopped between claim
    // and finish.
    tmp.write("echomail.bbs.scan", u16Bytes({1, 2}));
    tmp.write("echomail.bbs", u16Bytes({3}));
    ClaimedList list = claimScanList(dir, kEchomailBbsName, ScanListKind::recordNumbers);
    ASSERT_TRUE(list.present);
    // The new list and the old copy are read as one, the new entry 3 first and then 1 and 2, the
    // same order as when entries are put back.
    EXPECT_EQ(parseRecordList(list.contents), (std::vector<uint16_t>{3, 1, 2}));
    // One successful finish covers both sources, so neither name is left and no entry is read a
    // second time.
    ASSERT_TRUE(finishScanList(list, true, ScanListKind::recordNumbers));
    EXPECT_FALSE(exists(dir + "echomail.bbs"));
    EXPECT_FALSE(exists(dir + "echomail.bbs.scan"));
}

TEST_F(ScanListTest, ListIsFoundInAnyCaseAndPutBackUnderItsOwnName) {
    tmp.write("NETMAIL.BBS", u16Bytes({9}));
    ClaimedList list = claimScanList(dir, kNetmailBbsName, ScanListKind::recordNumbers);
    ASSERT_TRUE(list.present);
    EXPECT_EQ(parseRecordList(list.contents), (std::vector<uint16_t>{9}));
    ASSERT_TRUE(finishScanList(list, false, ScanListKind::recordNumbers));
    // The list goes back under the name it was found by, not under the spelling of
    // kNetmailBbsName; otherwise two files differing only in case could stand side by side.
    EXPECT_EQ(tmp.read("NETMAIL.BBS"), u16Bytes({9}));
    EXPECT_FALSE(exists(dir + "netmail.bbs")) << "no second spelling";
}

TEST_F(ScanListTest, ReadOnlyListIsReadWhereItIsAndKept) {
    // Root may write any file: the list is made and read by a user without root's rights.
    const int failed = inChildWithoutRoot(tmp.path(), [&] {
        tmp.write("echomail.jam", "/jam/a 1\n");
        // Each check returns its own number, which arrives outside as failed; 1 means that the
        // mode could not be set and the list itself was not tried.
        if (::chmod(tmp.file("echomail.jam").c_str(), 0444) != 0) return 1;
        ClaimedList list = claimScanList(dir, kEchomailJamName, ScanListKind::text);
        if (!list.readOnly) return 2;
        if (list.contents != "/jam/a 1\n") return 3;
        // Finished as a success, which would delete a claimed copy; here the list must stay with
        // its entry unchanged.
        if (!finishScanList(list, true, ScanListKind::text)) return 4;
        return tmp.read("echomail.jam") == "/jam/a 1\n" ? 0 : 5;
    });
    EXPECT_EQ(failed, 0) << "2: not taken as read-only, 3: not read, 4: not finished, 5: changed";
}
