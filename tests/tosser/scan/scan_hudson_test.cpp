// The Hudson part of Scan: echomail.bbs and netmail.bbs entries, misses and the full scan.
#include <filesystem>
#include <functional>

#include "common/run/error_state.h"
#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/hudson/hudson_test_base.h"
#include "tosser/scan/scan_hudson.h"
#include "tosser/scan/scan_lists.h"

namespace {

// Runs scanHudsonBase on a Hudson base in a temporary directory, with an export that records board
// and subject and marks the message sent. A test writes unsent local messages with writeLocal,
// puts lists of record numbers beside the base, calls scan, and then checks the count, the
// recorded exports and the list files left. Records count from 0 in the order written, and a list
// holds each number as two bytes, low byte first. What was exported adds up over several scans, so
// a test that scans twice clears it in between.
std::string records(std::initializer_list<uint16_t> values) {
    std::string out;
    for (uint16_t v : values) out += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return out;
}

class ScanHudsonTest : public HudsonBaseTest {
protected:
    std::vector<std::pair<uint16_t, std::string>> exported;  // board, subject
    // Below zero the export does not fail; with 1, the first message is recorded and the second is
    // refused.
    int failAfter = -1;
    MessageRecord buffer{64};
    RunState state;

    void SetUp() override {
        HudsonBaseTest::SetUp();
        base.setSharing(BaseSharing::off);
    }

    // Local unsent messages, one per board given, in record order.
    void writeLocal(std::initializer_list<uint16_t> boards) {
        hudsonOpenWrite(base, HudsonFiles::real);
        int n = 0;
        for (uint16_t board : boards) ASSERT_EQ(hudsonWriteMessage(base, sample(n++, 40), board, SeenByPath::drop), 0);
        ASSERT_EQ(hudsonCommit(base, HudsonFiles::real), 0);
        EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
        // The flags are set in the header file itself, after the writer has committed and closed,
        // so that the records are there to read back.
        File f = File::opened(tmp.file("msghdr.bbs"), kOpenReadWrite);
        n = 0;
        // Record n is taken to lie at n * 187 counted from the start of the file, so the base must
        // be empty before writeLocal is called.
        for (uint16_t board : boards) {
            HudsonHeader h{};
            ASSERT_TRUE(f.readFullyAt(&h, sizeof h, n * 187));
            h.msgAttr |= kHudsonLocal | (board == kNetBoard ? kHudsonUnmovedNetmail : kHudsonUnmovedEchomail);
            ASSERT_TRUE(f.writeFullyAt(&h, sizeof h, n++ * 187));
        }
    }

    // The real export marks Hudson messages sent itself.
    ScanExporter exporter() {
        return [this](MessageRecord& m, uint16_t board, size_t, uint32_t) {
            // Tested before recording, so a refused message does not show up in exported.
            if (failAfter >= 0 && exported.size() == static_cast<size_t>(failAfter)) return 1;
            exported.emplace_back(board, std::string(m.subject.view()));
            return hudsonMarkSent(base, m);
        };
    }

    unsigned scan(HudsonScanOptions options = {}) {
        options.listDir = tmp.path() + "/";
        // The export marks messages sent while the scan runs, so the base is open for writing
        // around the whole scan and closed again before a test looks at the files.
        hudsonOpenWrite(base, HudsonFiles::real);
        testing::internal::CaptureStdout();
        const unsigned count = scanHudsonBase(base, state, options, exporter(), buffer);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
        return count;
    }

    std::vector<std::string> subjects() const {
        std::vector<std::string> s;
        for (const auto& e : exported) s.push_back(e.second);
        return s;
    }
    bool exists(const char* name) const { return std::filesystem::exists(tmp.file(name)); }
};

}  // namespace

TEST_F(ScanHudsonTest, ListedRecordsAreExportedOnceAndTheListsGo) {
    writeLocal({kEchoBoard, kNetBoard, kEchoBoard, kEchoBoard});
    tmp.write("echomail.bbs", records({2, 0}));
    tmp.write("NETMAIL.BBS", records({1}));  // the name as a DOS program wrote it
    EXPECT_EQ(scan(), 3u);
    // Exports follow the order of the list, not of the records: 2 comes before 0, and echomail.bbs
    // is worked through before netmail.bbs.
    EXPECT_EQ(exported, (std::vector<std::pair<uint16_t, std::string>>{
                            {kEchoBoard, "Subject 2"}, {kEchoBoard, "Subject 0"}, {kNetBoard, "Subject 1"}}));
    EXPECT_FALSE(exists("echomail.bbs"));
    EXPECT_FALSE(exists("NETMAIL.BBS"));

    // Record 3 was named in neither list, so the first scan left it unsent although it is echomail
    // like records 0 and 2.
    exported.clear();
    tmp.write("echomail.bbs", records({3}));
    EXPECT_EQ(scan(), 1u) << "the unlisted message waits for its entry";
    EXPECT_EQ(subjects(), (std::vector<std::string>{"Subject 3"}));
}

TEST_F(ScanHudsonTest, MissesScanTheWholeBase) {
    struct Case {
        const char* what;
        std::string echomailList;
        std::string netmailList;
    };
    // The base below has echomail in records 0 and 2 and netmail in record 1, so entry 1 or 0
    // points at the wrong kind of board, and 9 lies past the last record, 2.
    const Case cases[] = {
        {"echomail entry on a netmail board", records({1}), ""},
        {"netmail entry on an echomail board", "", records({0})},
        {"record past the end", records({9}), ""},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the base, the directory and the recorded exports are reset
        // by hand; otherwise writeLocal would set flags in the records of the case before.
        TearDown();
        SetUp();
        std::filesystem::remove_all(tmp.path());
        std::filesystem::create_directory(tmp.path());
        exported.clear();
        writeLocal({kEchoBoard, kNetBoard, kEchoBoard});
        if (!c.echomailList.empty()) tmp.write("echomail.bbs", c.echomailList);
        if (!c.netmailList.empty()) tmp.write("netmail.bbs", c.netmailList);
        // One bad entry in one list is enough to export both kinds, in record order.
        EXPECT_EQ(scan(), 3u) << c.what;
        EXPECT_EQ(subjects(), (std::vector<std::string>{"Subject 0", "Subject 1", "Subject 2"})) << c.what;
    }
}

TEST_F(ScanHudsonTest, SwitchesLimitTheKindsAndLeaveTheOtherListAlone) {
    writeLocal({kEchoBoard, kNetBoard, kEchoBoard});
    tmp.write("netmail.bbs", records({1}));
    tmp.write("echomail.bbs", records({1}));  // a miss: the whole base is scanned for echomail
    HudsonScanOptions echoOnly;
    echoOnly.netmail = false;
    // Records 0 and 2 are found by the full scan; record 1 stays unsent because netmail is
    // switched off, even though both lists name it.
    EXPECT_EQ(scan(echoOnly), 2u);
    EXPECT_EQ(subjects(), (std::vector<std::string>{"Subject 0", "Subject 2"}));
    EXPECT_EQ(tmp.read("netmail.bbs"), records({1})) << "/E neither reads nor deletes netmail.bbs";

    exported.clear();
    HudsonScanOptions netOnly;
    netOnly.echomail = false;
    // Uses the netmail.bbs entry that the first scan left in place, and this time the list is
    // deleted.
    EXPECT_EQ(scan(netOnly), 1u);
    EXPECT_EQ(subjects(), (std::vector<std::string>{"Subject 1"}));
    EXPECT_FALSE(exists("netmail.bbs"));
}

TEST_F(ScanHudsonTest, ScanAllNeedsNoList) {
    writeLocal({kEchoBoard, kNetBoard});
    EXPECT_EQ(scan(), 0u) << "no lists, nothing scanned";
    HudsonScanOptions all;
    all.scanAll = true;
    tmp.write("echomail.bbs", records({0}));
    // The list names record 0 only, yet the netmail in record 1 is exported too.
    EXPECT_EQ(scan(all), 2u);
    EXPECT_TRUE(exists("echomail.bbs")) << "the lists are not read";
}

TEST_F(ScanHudsonTest, ExportFailureKeepsTheListsForTheNextRun) {
    writeLocal({kEchoBoard, kEchoBoard, kNetBoard});
    tmp.write("echomail.bbs", records({0, 1}));
    tmp.write("netmail.bbs", records({2}));
    // Record 0 goes out and record 1 is refused, so the scan returns 1.
    failAfter = 1;
    EXPECT_EQ(scan(), 1u);
    EXPECT_EQ(state.errorState, ErrorState::scanHandling);
    // The whole list comes back, with entry 0 in it although that message has already been
    // exported.
    EXPECT_EQ(tmp.read("echomail.bbs"), records({0, 1}));
    EXPECT_EQ(tmp.read("netmail.bbs"), records({2})) << "not read after the failure";
    EXPECT_FALSE(exists("echomail.bbs.scan"));
}
