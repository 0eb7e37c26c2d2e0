/*
 * Works on real files in temporary directories to check three things: what becomes of a packet
 * that is disposed of, how the list of bad echo tags is limited and stored, and in which order
 * inbound bundles are listed. Each test makes its own directory, so none depends on another.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/directory.h"
#include "support/temp_dir.h"

using namespace std::string_literals;
#include "config/records/bad_echo_list.h"
#include "tosser/commit/packet_disposal.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

// The plain name and ~00 are both taken, so the packet lands in ~01. The older backups must keep
// their contents, as a move that overwrote one would lose mail.
TEST(DisposePacket, BackupNamesTakeTheFirstFreeSuffix) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("backup").c_str(), 0755), 0);
    dir.write("backup/x.pkt", "old");
    dir.write("backup/x.pkt~00", "older");
    dir.write("x.pkt", "new");
    testing::internal::CaptureStdout();
    disposePacket(dir.file("x.pkt"), dir.file("backup/"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(exists(dir.file("x.pkt")));
    EXPECT_EQ(dir.read("backup/x.pkt~01"), "new");
    EXPECT_EQ(dir.read("backup/x.pkt"), "old");
    EXPECT_EQ(dir.read("backup/x.pkt~00"), "older");
    EXPECT_NE(out.find("Moved to backup: "), std::string::npos) << out;
}

// One capture spans both calls, so the output holds the lines of the deletion and of the failed
// move. When the move fails, the packet stays beside its old place under a new name with its
// contents intact.
TEST(DisposePacket, DeletedWithoutBackupAndKeptWhenTheMoveFails) {
    TempDir dir;
    dir.write("a.pkt", "a");
    testing::internal::CaptureStdout();
    disposePacket(dir.file("a.pkt"), "");
    EXPECT_FALSE(exists(dir.file("a.pkt")));

    dir.write("b.pkt", "b");
    disposePacket(dir.file("b.pkt"), dir.file("no-such-dir/"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dir.read("b.pkt.backup_failed"), "b");
    EXPECT_NE(out.find("Deleted: "), std::string::npos);
    EXPECT_NE(out.find("Backup Failed! "), std::string::npos);
    EXPECT_NE(out.find("Renamed: "), std::string::npos);
}

TEST(BadEchoList, FiftyDistinctTagsAtMostAndRoundTrip) {
    TempDir dir;
    BadEchoList list = readBadEchoList(dir.file("tolvo.bde"));
    EXPECT_TRUE(list.entries.empty());
    for (int i = 0; i < 60; ++i) addBadEcho(list, "AREA." + std::to_string(i), FtnAddress{2, 5020, 1, 0}, 1);
    EXPECT_EQ(list.entries.size(), 50u) << "the 51st tag is not added";
    BadEchoList again = list;
    EXPECT_FALSE(addBadEcho(again, "area.3", FtnAddress{}, 0)) << "known in any case";
    ASSERT_TRUE(writeBadEchoList(dir.file("tolvo.bde"), list));
    const std::string bytes = dir.read("tolvo.bde");
    ASSERT_EQ(bytes.size(), 50u * 61);
    // Records are 61 bytes long, so the second starts at byte 61. The s suffix keeps the zero byte
    // in the literal, giving seven characters to compare and proving that the tag is terminated.
    EXPECT_EQ(bytes.substr(61, 7), "AREA.1\0"s);
    EXPECT_EQ(static_cast<uint8_t>(bytes[61 + 51]), 2);  // origin zone, little-endian
    EXPECT_EQ(static_cast<uint8_t>(bytes[61 + 59]), 1);  // AKA index
    EXPECT_EQ(readBadEchoList(dir.file("tolvo.bde")).entries.size(), 50u);

    // These 152 bytes hold two whole records and 30 bytes of a third, which the reader must drop.
    dir.write("short.bde", bytes.substr(0, 61 * 2 + 30));
    EXPECT_EQ(readBadEchoList(dir.file("short.bde")).entries.size(), 2u) << "whole records only";
}

// By time the order is b (100), then c and d (200), then a (300). The .pkt and .xx0 files are the
// oldest, yet they are left out because their extensions name no week day.
TEST(InboundBundles, WeekDayExtensionsOldestFirstEqualTimesReversed) {
    TempDir dir;
    struct Row {
        const char* name;
        time_t mtime;
    } rows[] = {{"a.MO0", 300}, {"b.mo1", 100}, {"c.we0", 200}, {"d.su9", 200}, {"e.pkt", 50}, {"f.xx0", 10}};
    for (const Row& r : rows) {
        dir.write(r.name, "PK");
        // Set after the write, which would otherwise leave the current time on the file.
        const timeval times[2] = {{r.mtime, 0}, {r.mtime, 0}};
        ASSERT_EQ(utimes(dir.file(r.name).c_str(), times), 0);
    }
    const auto bundles = listInboundBundles(dir.path() + "/");
    std::vector<std::string> names;
    for (const auto& b : bundles) names.push_back(b.path.substr(b.path.rfind('/') + 1));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "b.mo1");
    EXPECT_EQ(names[3], "a.MO0");
    // c and d share a time: whichever the listing gave second stands first.
    std::vector<std::string> listed;
    // Directory order depends on the file system, so the expected order of the tied pair is taken
    // from a listing and not written down here.
    for (const auto& item : listDirectoryWithStatus(dir.path(), isBundleName))
        if (item.name == "c.we0" || item.name == "d.su9") listed.push_back(item.name);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(names[1], listed[1]);
    EXPECT_EQ(names[2], listed[0]);
}
