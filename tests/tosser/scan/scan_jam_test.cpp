// The JAM part of Scan: list entries, misses and the full scan of areas, with a recording export.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/run/error_state.h"
#include "common/run/run_state.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/jam/jam_test_base.h"
#include "msgbase/jam/jam_write.h"
#include "tosser/scan/scan_jam.h"
#include "tosser/scan/scan_lists.h"

namespace {

// Runs scanJamBases on JAM bases in a temporary directory, with an export that records area index
// and subject. Posting a local message also adds its entry to echomail.jam, so most tests need
// only post and scan, while others rewrite or empty that list first. The scan gets a fixed table
// of two echo areas and one local area, and its console output is captured because some tests tell
// a list run from a full scan by the text. Afterwards the tests check export order, the list file
// and which messages are still unsent.
struct Exported {
    size_t areaIndex;
    std::string subject;
};

class ScanJamTest : public JamTest {
protected:
    std::vector<Exported> exported;
    int failAfter = -1;  // the export fails for the message after this many
    MessageRecord buffer{64};
    RunState state;

    ScanExporter exporter() {
        return [this](MessageRecord& m, uint16_t board, size_t areaIndex, uint32_t) {
            EXPECT_EQ(board, 0);
            if (failAfter >= 0 && exported.size() == static_cast<size_t>(failAfter)) return 1;
            exported.push_back({areaIndex, std::string(m.subject.view())});
            // Changes the buffer as an export may do, so that a test can check that this line does
            // not reach the stored text.
            m.text.insert(0, "AREA:TEST\r");
            // Nothing is marked sent here, unlike in the Hudson test: scanJamBases does that
            // itself once the export returns 0.
            return 0;
        };
    }

    std::string basePath(const std::string& name) const { return dir.file(name); }

    void post(const std::string& name, const std::string& subject, MessageSource source = MessageSource::local) {
        ASSERT_TRUE(jamWriteMessage(jam(), basePath(name), message("Me", "All", subject, subject + " text\r"), source));
        jam().closeAll();
    }

    std::vector<JamScanBase> bases() const {
        // The first number is the area index handed to the export, not the position in this
        // vector: TWO stands second but carries 7. The false in the last entry makes LOCAL an area
        // that is not exported.
        return {{3, "ONE", basePath("one"), true},
                {7, "TWO", basePath("two"), true},
                {9, "LOCAL", basePath("local"), false}};
    }

    unsigned scan(bool scanAll, std::string* output = nullptr) {
        JamScanOptions options;
        options.listDir = dir.path() + "/";
        options.scanAll = scanAll;
        const auto list = bases();
        testing::internal::CaptureStdout();
        const unsigned count = scanJamBases(jam(), state, list, options, exporter(), buffer);
        const std::string out = testing::internal::GetCapturedStdout();
        if (output) *output = out;
        return count;
    }

    std::vector<std::string> subjects() const {
        std::vector<std::string> s;
        for (const Exported& e : exported) s.push_back(e.subject);
        return s;
    }
    bool unsent(const std::string& name) {
        MessageRecord m(64);
        // The search goes onward from number 0 and returns the number of the message found, so 0
        // means that nothing is waiting.
        return jamFindOutgoing(jam(), basePath(name), 0, OutgoingSearch::onward, m) != 0;
    }
};

}  // namespace

TEST_F(ScanJamTest, ListedMessagesAreExportedMarkedSentAndTheListGoes) {
    post("one", "first");
    post("two", "second");
    post("one", "third");
    std::string out;
    EXPECT_EQ(scan(false, &out), 3u);
    // The order of the list is kept across areas: ONE, TWO and ONE again, not grouped by area.
    EXPECT_EQ(subjects(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(exported[1].areaIndex, 7u);
    EXPECT_NE(out.find("Scanning JAM message bases for outgoing messages..."), std::string::npos);
    EXPECT_EQ(out.find("Rescanning"), std::string::npos) << "no miss, no full scan";
    EXPECT_FALSE(std::filesystem::exists(dir.file("echomail.jam")));
    EXPECT_FALSE(unsent("one"));
    EXPECT_FALSE(unsent("two"));

    exported.clear();
    // The list went with the first scan and the messages are marked sent, so nothing is left to
    // find.
    EXPECT_EQ(scan(false, &out), 0u);
    EXPECT_TRUE(exported.empty());
    EXPECT_NE(out.find("No new outgoing messages"), std::string::npos);
}

TEST_F(ScanJamTest, UpdatedTextIsStoredWithoutTheAreaLine) {
    JamSettings settings = jam().settings();
    settings.updateTextAfterScan = true;
    // Must come before post and scan, which take the base from jam().
    useSettings(settings);
    post("one", "kept");
    EXPECT_EQ(scan(false), 1u);
    const std::string text = dir.read("one.jdt");
    // With updateTextAfterScan the text is written back after the export, which put AREA:TEST in
    // front of it; the raw text file shows that the line was taken off again.
    EXPECT_EQ(text.find("AREA:"), std::string::npos) << text;
    EXPECT_NE(text.find("kept text"), std::string::npos);
}

TEST_F(ScanJamTest, StaleEntrySelectsTheAreaAndLaterEntriesForItArePassedOver) {
    post("one", "sent before");
    post("one", "not listed", MessageSource::received);  // remote: never outgoing
    post("one", "listed later");
    post("two", "in two");
    // Entry 1 was sent by an earlier run; entry 3 of the same area is passed over and found by the area's scan.
    MessageRecord m(64);
    // Loads message 1 into m, which jamMarkSent needs.
    ASSERT_EQ(jamFindOutgoing(jam(), basePath("one"), 1, OutgoingSearch::thisNumberOnly, m), 1u);
    ASSERT_TRUE(jamMarkSent(jam(), basePath("one"), 1, m));
    std::string out;
    EXPECT_EQ(scan(false, &out), 2u);
    // The entry for TWO is exported while the list is read, and the scan of area ONE comes after
    // the list, so "in two" is first although it was posted last.
    EXPECT_EQ(subjects(), (std::vector<std::string>{"in two", "listed later"}));
    size_t first = out.find("Rescanning selected JAM areas");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Rescanning", first + 1), std::string::npos) << "announced once";
    EXPECT_EQ(out.find("Scanning JAM area 7"), std::string::npos) << "only the selected area is scanned";
}

TEST_F(ScanJamTest, EntriesForOtherPathsAndLocalAreas) {
    post("one", "one");
    post("local", "local one");
    // Another program wrote the path in other letters, through a link, and for a base we do not have.
    std::filesystem::create_directory_symlink(dir.path(), dir.file("link"));
    const std::string list = dir.read("echomail.jam");
    // The entries that post adds for TWO are thrown away, as the list written below names that
    // base in other spellings.
    dir.write("echomail.jam", "");
    post("two", "two");
    dir.write("echomail.jam", "");
    post("two", "two again");
    dir.write("echomail.jam",
              list + dir.path() + "/TWO 1\n" + dir.path() + "/link/two 2\n" + dir.path() + "/unknown 1\n");
    std::string out;
    // The count takes in the message of the local area, which is marked sent without an export:
    // three exports and one local message make 4.
    EXPECT_EQ(scan(false, &out), 4u);
    EXPECT_EQ(subjects(), (std::vector<std::string>{"one", "two", "two again"})) << "the local area is not exported";
    EXPECT_FALSE(unsent("local")) << "but marked sent";
    EXPECT_EQ(out.find("Rescanning"), std::string::npos) << "an unknown base is ignored";
}

TEST_F(ScanJamTest, ScanAllFindsEveryEchoAreaWithoutTheList) {
    post("one", "a");
    post("two", "b");
    post("one", "c");
    post("local", "d");
    dir.write("echomail.jam", "");
    std::string out;
    EXPECT_EQ(scan(true, &out), 3u);
    // A full scan goes area by area in table order, so "c" from ONE comes before "b" from TWO
    // although it was posted later.
    EXPECT_EQ(subjects(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_NE(out.find("Rescanning all JAM areas"), std::string::npos);
    EXPECT_TRUE(unsent("local")) << "local areas are left to their list entries";
    EXPECT_TRUE(std::filesystem::exists(dir.file("echomail.jam"))) << "the list is not read";
}

TEST_F(ScanJamTest, ExportFailureStopsWithTheErrorStateAndKeepsTheList) {
    post("one", "a");
    post("one", "b");
    post("two", "c");
    // The entries are two for ONE and one for TWO; "a" is exported, "b" is refused and "c" is not
    // reached.
    failAfter = 1;
    EXPECT_EQ(scan(false), 1u);
    EXPECT_EQ(state.errorState, ErrorState::scanHandling);
    EXPECT_EQ(subjects(), (std::vector<std::string>{"a"}));
    // The entry for "a" comes back too, although that message went out; the next run would meet it
    // as a stale entry and scan area ONE.
    EXPECT_EQ(parseEchomailJam(dir.read("echomail.jam")).size(), 3u) << "all entries stay for the next run";
    EXPECT_FALSE(std::filesystem::exists(claimedListPath(dir.path() + "/", kEchomailJamName)));
    EXPECT_TRUE(unsent("one"));
}

TEST_F(ScanJamTest, NoEchoAreaLeavesTheListAlone) {
    post("local", "x");
    JamScanOptions options;
    options.listDir = dir.path() + "/";
    // Calls scanJamBases directly, because scan always passes the table with two echo areas. With
    // none, the list is not taken, so even the entry for LOCAL stays.
    const std::vector<JamScanBase> onlyLocal = {{0, "LOCAL", basePath("local"), false}};
    EXPECT_EQ(scanJamBases(jam(), state, onlyLocal, options, exporter(), buffer), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("echomail.jam")));
}
