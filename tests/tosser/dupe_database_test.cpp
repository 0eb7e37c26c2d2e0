/*
 * Exercises the duplicate database through real files in a temporary directory: what a save
 * writes, what a reload finds, and what becomes of keys that were not committed. The tests follow
 * one cycle: open loads or converts the file, checkAndAdd looks a key up and records it if it is
 * new, snapshot commits what was added, and save drops whatever came after the last snapshot,
 * writes and closes. Later tests go through the DupRun functions the toss uses, and through the
 * identities in tolvo64.dup, which tell apart messages whose 32-bit keys are equal.
 */
#include "tosser/dupe/dupe_database.h"
#include "common/message/message_record.h"
#include "common/run/fatal_exit.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"
#include "tosser/dupe/dupe_key.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>
#include "support/message_builder.h"

namespace {
// 16 * 4096 bytes of keys, 4 bytes a key, over 256 buckets gives 64 slots. The tests that fill or
// wrap a ring count on this number.
constexpr size_t kRing16 = 64;  // keys per bucket with the smallest size

// Copies the bytes, so the offset need not be aligned, and reads them in the byte order of the
// host. The offset is not checked against the length: assert the file size first.
uint32_t readU32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The keys begin after a 256-byte header and 256 write positions of 4 bytes: 256 + 1024 = 1280.
// With 64 slots a bucket, bucket 3 slot 1 lies at 1280 + (3 * 64 + 1) * 4 = 2052.
size_t keyOffset(size_t ringSize, unsigned bucket, size_t position) {
    return 1280 + (bucket * ringSize + position) * 4;
}

// Looks without changing anything, where checkAndAdd would record a key it does not find. Not for
// key 0, which an empty slot would match.
bool holds(const DupDatabase& db, unsigned bucket, uint32_t key) {
    auto slots = db.bucket(bucket);
    return std::find(slots.begin(), slots.end(), key) != slots.end();
}

// An empty slot holds 0, so a stored key 0 would not be counted; the tests that count slots use
// other keys.
size_t usedSlots(const DupDatabase& db, unsigned bucket) {
    auto slots = db.bucket(bucket);
    return static_cast<size_t>(std::count_if(slots.begin(), slots.end(), [](uint32_t k) { return k != 0; }));
}

// A new temporary directory for every test, so no test opens the database of another.
class DupDatabaseTest : public ::testing::Test {
protected:
    std::string path() const { return tmp.file("tolvo32.dup"); }
    // A saved database of the given size with `perBucket` committed keys in every bucket.
    void saveFilled(unsigned sizeK, uint32_t perBucket) {
        // The bucket number goes into the upper half of the key and i, from 1, into the lower: no
        // key is 0 and no two buckets share one. Keep perBucket within the ring of sizeK (64 for
        // 16, 128 for 32), or the first keys are overwritten.
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), sizeK));
        for (unsigned b = 0; b < kDupBucketCount; ++b)
            for (uint32_t i = 1; i <= perBucket; ++i)
                ASSERT_FALSE(db.checkAndAdd(b << 16 | i, static_cast<uint8_t>(b)));
        // Without this commit the save would roll all the keys back and write empty buckets.
        db.snapshot();
        ASSERT_TRUE(db.save());
    }
    TempDir tmp;
};
}  // namespace

TEST_F(DupDatabaseTest, SavedFileHasTheStoredLayout) {
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 3));  // raised to 16
    // A size below the smallest is raised, so the file checked below has K 16 and not 3.
    EXPECT_EQ(db.sizeK(), 16u);
    EXPECT_FALSE(db.checkAndAdd(0xAABBCCDDu, 3));
    EXPECT_FALSE(db.checkAndAdd(0x01020304u, 3));
    db.snapshot();
    ASSERT_TRUE(db.save());
    // A successful save also closes the database; the same object has to be opened again before
    // further use.
    EXPECT_FALSE(db.isOpen());

    const std::string bytes = tmp.read("tolvo32.dup");
    ASSERT_EQ(bytes.size(), 16u * 4096 + 1280);
    EXPECT_EQ(bytes.substr(0, 24), std::string("Tolvo Dup File rev. 1.0\x1A"));
    EXPECT_EQ(bytes.substr(24, 104), std::string(104, '\0'));
    EXPECT_EQ(readU32(bytes, 128), 256u);
    EXPECT_EQ(readU32(bytes, 132), 256u);
    EXPECT_EQ(readU32(bytes, 136), 16u);
    EXPECT_EQ(readU32(bytes, 140), 16u * 4096 + 1280);
    EXPECT_EQ(bytes.substr(144, 112), std::string(112, '\0'));
    // The write positions follow the header, 4 bytes a bucket. Two keys went into bucket 3, so its
    // next slot is 2, while bucket 4 still stands at 0.
    EXPECT_EQ(readU32(bytes, 256 + 3 * 4), 2u);
    EXPECT_EQ(readU32(bytes, 256 + 4 * 4), 0u);
    EXPECT_EQ(readU32(bytes, keyOffset(kRing16, 3, 0)), 0xAABBCCDDu);
    EXPECT_EQ(readU32(bytes, keyOffset(kRing16, 3, 1)), 0x01020304u);
    // Neither key contains a zero byte, so the two together make exactly 8 non-zero bytes. Any
    // other non-zero byte in the key area would be a stray write.
    EXPECT_EQ(std::count(bytes.begin() + 1280, bytes.end(), '\0'), static_cast<long>(bytes.size() - 1280 - 8));
}

TEST_F(DupDatabaseTest, ReloadFindsTheKeysAndSavesTheSameBytes) {
    saveFilled(16, 40);
    const std::string first = tmp.read("tolvo32.dup");

    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    // Steps of 17 run from 0 to 255 and so take in the first and the last bucket. For 255, the
    // cast of b + 1 wraps to bucket 0.
    for (unsigned b = 0; b < kDupBucketCount; b += 17) {
        EXPECT_TRUE(db.checkAndAdd(b << 16 | 1, static_cast<uint8_t>(b)));
        EXPECT_TRUE(db.checkAndAdd(b << 16 | 40, static_cast<uint8_t>(b)));
        // A key belongs to its bucket only.
        EXPECT_FALSE(db.checkAndAdd(b << 16 | 1, static_cast<uint8_t>(b + 1)));
    }
    // The probes in the neighbouring buckets added keys at slot 40. Rolling back empties those
    // slots and returns the positions to 40, so the saved file can match byte for byte.
    db.rollBack();
    ASSERT_TRUE(db.save());
    EXPECT_EQ(tmp.read("tolvo32.dup"), first);
}

TEST_F(DupDatabaseTest, FullBucketOverwritesItsOldestKey) {
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    for (uint32_t key = 1; key <= kRing16; ++key) ASSERT_FALSE(db.checkAndAdd(key, 9));
    // 64 keys took slots 0 to 63, so the position has wrapped to 0, the slot of the oldest key.
    EXPECT_EQ(db.header().writePosition[9], 0u);
    // Finding a duplicate does not renew its key: key 1 keeps slot 0 and is still the next to be
    // overwritten.
    EXPECT_TRUE(db.checkAndAdd(1, 9));
    EXPECT_FALSE(db.checkAndAdd(1000, 9));  // takes the slot of key 1
    EXPECT_EQ(db.bucket(9)[0], 1000u);
    EXPECT_TRUE(db.checkAndAdd(2, 9));
    EXPECT_FALSE(db.checkAndAdd(1, 9));  // gone, so new again (and now replaces key 2)
    // Key 1 has just taken slot 1 from key 2, so key 2 is new again and goes to slot 2, over key
    // 3.
    EXPECT_FALSE(db.checkAndAdd(2, 9));
    EXPECT_EQ(usedSlots(db, 10), 0u) << "other buckets are untouched";
}

// Committed keys, then keys of a packet that did not commit; only the first survive a save.
struct RollBackCase {
    uint32_t committed;
    uint32_t uncommitted;
};

class DupRollBackTest : public DupDatabaseTest, public ::testing::WithParamInterface<RollBackCase> {};

TEST_P(DupRollBackTest, UncommittedKeysAreNotSaved) {
    const RollBackCase c = GetParam();
    {
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16));
        for (uint32_t i = 1; i <= c.committed; ++i) ASSERT_FALSE(db.checkAndAdd(i, 5));
        // A committed key in another bucket, to show that rolling bucket 5 back leaves bucket 6
        // alone.
        ASSERT_FALSE(db.checkAndAdd(77, 6));
        db.snapshot();
        // The offset 0x10000 keeps these apart from the committed keys 1 to 60; an equal key would
        // count as a duplicate and take no slot.
        for (uint32_t i = 1; i <= c.uncommitted; ++i) ASSERT_FALSE(db.checkAndAdd(0x10000 + i, 5));
        ASSERT_TRUE(db.save());
    }
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    // The position returns to where the snapshot left it, however often the uncommitted keys went
    // round: with 10 and 150 it is 10 again.
    EXPECT_EQ(db.header().writePosition[5], c.committed % kRing16);
    EXPECT_TRUE(holds(db, 6, 77));
    for (uint32_t i = 1; i <= c.uncommitted; ++i) EXPECT_FALSE(holds(db, 5, 0x10000 + i)) << i;
    // Committed keys that the packet did not overwrite are kept.
    const size_t overwritten =
        std::min<size_t>(c.committed, std::max<int64_t>(0, int64_t(c.committed + c.uncommitted) - int64_t(kRing16)));
    // A roll-back empties the slots written since the snapshot but does not bring back what they
    // held. With 60 committed and 10 uncommitted, 70 - 64 = 6 committed keys were overwritten and
    // 54 remain. From 64 uncommitted keys on, the whole ring has been written over and ends empty.
    // The signed arithmetic above keeps 10 + 5 - 64 from wrapping to a huge number.
    EXPECT_EQ(usedSlots(db, 5), c.uncommitted >= kRing16 ? 0 : c.committed - overwritten);
    if (c.uncommitted < kRing16 && c.committed + c.uncommitted <= kRing16) {
        for (uint32_t i = 1; i <= c.committed; ++i) EXPECT_TRUE(holds(db, 5, i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, DupRollBackTest,
                         ::testing::Values(RollBackCase{10, 5},    // within the ring
                                           RollBackCase{60, 4},    // ends exactly at the wrap
                                           RollBackCase{60, 10},   // wraps round to 6
                                           RollBackCase{10, 64},   // once round: back where it began
                                           RollBackCase{10, 150},  // more than once round
                                           RollBackCase{0, 0}));

TEST_F(DupDatabaseTest, RolledBackKeysAreNewWhenThePacketIsTossedAgain) {
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    ASSERT_FALSE(db.checkAndAdd(1, 0));
    db.snapshot();
    ASSERT_FALSE(db.checkAndAdd(2, 0));
    ASSERT_FALSE(db.checkAndAdd(3, 0));
    db.rollBack();
    EXPECT_TRUE(db.checkAndAdd(1, 0));
    EXPECT_FALSE(db.checkAndAdd(2, 0));
    EXPECT_FALSE(db.checkAndAdd(3, 0));
    // Keys 2 and 3 took slots 1 and 2 again after the roll-back; had the position not gone back,
    // it would stand at 5.
    EXPECT_EQ(db.header().writePosition[0], 3u);
}

// A file that does not match its header is not used: the run starts with an empty database.
TEST_F(DupDatabaseTest, UnfitFileStartsEmpty) {
    saveFilled(16, 3);
    const std::string good = tmp.read("tolvo32.dup");
    std::string claimsOtherK = good;
    const uint32_t k32 = 32;
    // Only the K field changes: the file length and the size field at offset 140 still agree with
    // each other, so the mismatch shows only when K is compared with them.
    std::memcpy(claimsOtherK.data() + 136, &k32, 4);  // size field still says K 16
    const std::vector<std::pair<const char*, std::string>> files = {
        {"one byte longer", good + "x"},           {"cut short", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 1280)},     {"shorter than the header", good.substr(0, 100)},
        {"K does not fit the size", claimsOtherK}, {"empty", ""},
    };
    for (const auto& [what, bytes] : files) {
        tmp.write("tolvo32.dup", bytes);
        DupDatabase db;
        // Open succeeds even so: an unfit file is no error for the caller, who gets a fresh header
        // and empty buckets of the size asked for.
        ASSERT_TRUE(db.open(path(), 16)) << what;
        EXPECT_EQ(std::string(db.header().ident, 24), std::string("Tolvo Dup File rev. 1.0\x1A")) << what;
        EXPECT_EQ(db.header().writePosition[0], 0u) << what;
        EXPECT_EQ(db.header().fileSize, 16u * 4096 + 1280) << what;
        EXPECT_EQ(usedSlots(db, 0), 0u) << what;
    }
}

TEST_F(DupDatabaseTest, WritePositionOutsideTheRingStartsAtZero) {
    saveFilled(16, 3);
    std::string bytes = tmp.read("tolvo32.dup");
    const uint32_t wild = 0x7FFFFFFF;
    // Overwrites the position of bucket 4 alone. Used as it stands, it would point far outside the
    // 64 slots.
    std::memcpy(bytes.data() + 256 + 4 * 4, &wild, 4);
    tmp.write("tolvo32.dup", bytes);
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    EXPECT_EQ(db.header().writePosition[4], 0u);
    EXPECT_EQ(db.header().writePosition[5], 3u);
    // Only the position is reset. The keys of the bucket stay and are still found, and bucket 5
    // keeps its position 3.
    EXPECT_TRUE(holds(db, 4, 4u << 16 | 1));
}

TEST_F(DupDatabaseTest, GrowingKeepsEveryBucketAndItsPosition) {
    saveFilled(16, 50);
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 32));
    EXPECT_EQ(db.sizeK(), 32u);
    for (unsigned b = 0; b < kDupBucketCount; ++b) {
        // K 32 doubles the ring to 128 slots. Keys keep their slot numbers, so position 50 is
        // still the first free slot.
        ASSERT_EQ(db.bucket(b).size(), 128u);
        EXPECT_EQ(db.bucket(b)[0], b << 16 | 1);
        EXPECT_EQ(db.bucket(b)[49], b << 16 | 50);
        EXPECT_EQ(usedSlots(db, b), 50u);
        EXPECT_EQ(db.header().writePosition[b], 50u);
    }
    // Nothing was added or committed after the open, yet the save writes the file in its new size.
    ASSERT_TRUE(db.save());
    EXPECT_EQ(tmp.read("tolvo32.dup").size(), 32u * 4096 + 1280);
}

TEST_F(DupDatabaseTest, ShrinkingKeepsTheStartOfEachBucket) {
    saveFilled(32, 100);
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    for (unsigned b = 0; b < kDupBucketCount; ++b) {
        EXPECT_EQ(db.bucket(b)[0], b << 16 | 1);
        // Slots 0 to 63 of the old 128 are kept, so keys 65 to 100 are lost although they are the
        // newest.
        EXPECT_EQ(db.bucket(b)[63], b << 16 | 64);
        EXPECT_EQ(db.header().writePosition[b], 0u) << "100 is outside the smaller ring";
    }
    EXPECT_EQ(db.header().fileSize, 16u * 4096 + 1280);
}

TEST_F(DupDatabaseTest, FailedSaveLeavesTheOldFile) {
    saveFilled(16, 5);
    const std::string before = tmp.read("tolvo32.dup");
    // A file size limit makes the write fail with EFBIG, as a full disk would.
    int code = inChild([&] {
        DupDatabase db;
        if (!db.open(path(), 16)) return 3;
        db.checkAndAdd(0xDEAD, 1);
        db.snapshot();
        // By default SIGXFSZ ends the process at the limit; when it is ignored, the write returns
        // an error that save can report. The limit of 4096 bytes is far below the 66816 of the
        // file.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        return db.save() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tmp.read("tolvo32.dup"), before);
    EXPECT_EQ(listDirectory(tmp.path()).size(), 2u) << "temporary file left behind beside tolvo32.dup and tolvo64.dup";
}

// The index must answer exactly as a scan of the ring would, through wraps, roll-backs,
// repeated keys, key 0 (which matches an empty slot) and reloads.
TEST_F(DupDatabaseTest, IndexAgreesWithAScanOfTheRing) {
    // The fixed seed gives the same steps in every run, so a step number from a failure can be
    // reproduced.
    std::mt19937 random(12345);
    // The model is four plain rings searched from end to end, with no index to go wrong. The
    // counts in added say how many slots a roll-back has to empty.
    std::vector<std::vector<uint32_t>> model(4, std::vector<uint32_t>(kRing16, 0));
    std::vector<uint32_t> position(4, 0), committed(4, 0), added(4, 0);
    auto modelRollBack = [&] {
        for (unsigned i = 0; i < 4; ++i) {
            // Starts at the committed position and empties one slot for each key added, at most
            // one full round. Committed keys that were overwritten stay lost, as in the database.
            for (uint32_t n = 0, p = committed[i]; n < std::min<uint32_t>(added[i], kRing16);
                 ++n, p = (p + 1) % kRing16)
                model[i][p] = 0;
            position[i] = committed[i];
            added[i] = 0;
        }
    };
    auto db = std::make_unique<DupDatabase>();
    ASSERT_TRUE(db->open(path(), 16));
    for (int step = 0; step < 20000; ++step) {
        const unsigned b = random() % 4;
        const unsigned action = random() % 100;
        if (action < 90) {
            // 200 possible keys for 64 slots make the rings wrap again and again. Key 0 counts as
            // a duplicate while an empty slot is left and is stored like any other key once there
            // is none.
            const uint32_t key = random() % 200;  // small range: many repeats, and some zeros
            auto& ring = model[b];
            const bool dup = std::find(ring.begin(), ring.end(), key) != ring.end();
            if (!dup) {
                ring[position[b]] = key;
                position[b] = (position[b] + 1) % kRing16;
                ++added[b];
            }
            ASSERT_EQ(db->checkAndAdd(key, static_cast<uint8_t>(b)), dup) << "step " << step;
        } else if (action < 95) {
            db->snapshot();
            committed = position;
            std::fill(added.begin(), added.end(), 0);
        } else if (action < 99) {
            db->rollBack();
            modelRollBack();
        } else {
            ASSERT_TRUE(db->save());  // rolls back too
            modelRollBack();
            // A new object has to build its index from the file, so the steps that follow also
            // test the index after a load.
            db = std::make_unique<DupDatabase>();
            ASSERT_TRUE(db->open(path(), 16));
        }
        ASSERT_TRUE(std::equal(model[b].begin(), model[b].end(), db->bucket(b).begin())) << "step " << step;
    }
}

namespace {
std::unique_ptr<ConfigRecord> dupConfig(uint16_t options, uint16_t sizeK) {
    auto cfg = std::make_unique<ConfigRecord>();
    cfg->mailOptions = options;
    cfg->dupRecsK = sizeK;
    return cfg;
}

// The messages differ in their MSGID alone; sender, addressee, subject and text are the same. The
// test that ignores the MSGID depends on this.
MessageRecord echoMessage(const char* msgId) {
    return makeMessage(
        {.from = "Sysop", .to = "All", .subject = "Hello", .text = std::string("\x01MSGID: ") + msgId + "\rText\r"});
}
}  // namespace

TEST_F(DupDatabaseTest, RunDatabaseOnlyWithDupeDetection) {
    DupRun dupes;
    const MessageRecord msg = echoMessage("2:280/5 00000001");
    // With the option off, every check answers "new", even for the same message twice; the save
    // reports success and creates no file.
    dupOpen(dupes, *dupConfig(0, 16), tmp.path() + "/");
    EXPECT_FALSE(dupCheck(dupes, msg, 1));
    EXPECT_FALSE(dupCheck(dupes, msg, 1));
    EXPECT_TRUE(dupSave(dupes));
    EXPECT_TRUE(listDirectory(tmp.path()).empty());

    dupOpen(dupes, *dupConfig(kMailDupeDetection, 0), tmp.path() + "/");
    EXPECT_EQ(dupes.database.sizeK(), 16u);
    EXPECT_FALSE(dupCheck(dupes, msg, 1));
    EXPECT_TRUE(dupCheck(dupes, msg, 1));
    // The area number goes into the key, so a message posted to two areas is not a duplicate in
    // the second.
    EXPECT_FALSE(dupCheck(dupes, msg, 2)) << "another area";
    dupSnapshot(dupes);
    EXPECT_TRUE(dupSave(dupes));
    EXPECT_TRUE(dupSave(dupes));  // a second save (as after a fatal exit) does nothing

    dupOpen(dupes, *dupConfig(kMailDupeDetection, 16), tmp.path() + "/");
    EXPECT_TRUE(dupCheck(dupes, msg, 1));
    EXPECT_FALSE(dupCheck(dupes, echoMessage("2:280/5 00000002"), 1));
    dupes.database.close();
}

TEST_F(DupDatabaseTest, IgnoreMsgIdKeysByTheHeader) {
    DupRun dupes;
    dupOpen(dupes, *dupConfig(kMailDupeDetection | kMailIgnoreMsgId, 16), tmp.path() + "/");
    EXPECT_FALSE(dupCheck(dupes, echoMessage("2:280/5 00000001"), 1));
    // Another MSGID, but the same header: with the option set, the second message counts as a copy
    // of the first.
    EXPECT_TRUE(dupCheck(dupes, echoMessage("2:280/5 00000002"), 1));
    dupes.database.close();
}

TEST_F(DupDatabaseTest, FatalExitSavesTheCommittedKeys) {
    const MessageRecord committed = echoMessage("2:280/5 0000000a");
    const MessageRecord pending = echoMessage("2:280/5 0000000b");
    int code = inChild([&] {
        DupRun dupes;
        dupOpen(dupes, *dupConfig(kMailDupeDetection, 16), tmp.path() + "/");
        dupCheck(dupes, committed, 7);
        dupSnapshot(dupes);
        dupCheck(dupes, pending, 7);
        try {
            fatalExit(1, "Can't open something");
        } catch (const ProgramExit& exit) {  // as the command frame saves at a fatal exit
            // The save keeps the key committed by dupSnapshot and drops the pending one. The
            // exception is then thrown on, so the child still ends with the code given to
            // fatalExit, checked as 1 below.
            if (exit.kind == ExitKind::fatal) static_cast<void>(dupSave(dupes));
            throw;
        }
        return 9;  // not reached
    });
    EXPECT_EQ(code, 1);
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16));
    // The keys are computed again here and looked up with holds, since a dupCheck would add the
    // one that is missing.
    const DupKey kept = dupKey(committed, 7, MsgIdKey::use);
    const DupKey dropped = dupKey(pending, 7, MsgIdKey::use);
    EXPECT_TRUE(holds(db, kept.bucket, kept.key));
    EXPECT_FALSE(holds(db, dropped.bucket, dropped.key));
}

// A key that matches with another identity is another message: it gets a slot of its own, and each of the two is
// a duplicate of itself afterwards, also after a save. Identity 0 (not known) matches any.
TEST_F(DupDatabaseTest, KeyOfAnotherMessageIsRecordedBesideIt) {
    constexpr uint32_t kKey = 0x52000001u;
    {
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16));
        EXPECT_FALSE(db.checkAndAdd(kKey, 1, 111));
        EXPECT_FALSE(db.checkAndAdd(kKey, 1, 222));
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 111));
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 222));
        // A caller that does not know the identity gets the answer of the 32-bit key alone, and no
        // third slot is used.
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 0));
        EXPECT_EQ(usedSlots(db, 1), 2u);
        const std::vector<DupStoredKey> added = db.keysSinceSnapshot();
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[1].identity, 222u);
        db.snapshot();
        EXPECT_FALSE(db.checkAndAdd(kKey, 1, 333));  // rolled back at the save
        ASSERT_TRUE(db.save());
    }
    // 8 bytes of identity for each of the 16384 key slots, after a header of 64 bytes.
    EXPECT_EQ(tmp.read("tolvo64.dup").size(), 16u * 8192 + 64);
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 32));  // converted as the keys are
    EXPECT_TRUE(db.checkAndAdd(kKey, 1, 111));
    EXPECT_TRUE(db.checkAndAdd(kKey, 1, 222));
    EXPECT_FALSE(db.checkAndAdd(kKey, 1, 333));
    // The identity sits at the slot number of its key: 111 and 222 kept slots 0 and 1 through the
    // growth to K 32, so 333 takes slot 2.
    EXPECT_EQ(db.identities(1)[2], 333u);
    db.close();
}

namespace {
// The log lines written while it lives.
class LogFile {
public:
    LogFile() {
        configureLog({.logFileName = dir_.file("test.log"), .logStyle = 4, .logMask = 0xFFFF, .areaMgrLogName = {}});
    }
    // The log settings are global. They are reset here, before the member dir_ removes the
    // directory that holds the log file.
    ~LogFile() { configureLog({}); }
    std::string text() const { return dir_.read("test.log"); }

private:
    TempDir dir_;
};
}  // namespace

// A tolvo64.dup that is missing, damaged or not the one saved with tolvo32.dup must not let a real duplicate
// through: the stored keys count by the 32-bit key alone then, the log says so, and the save writes a fitting one.
TEST_F(DupDatabaseTest, IdentityFileThatDoesNotBelongLeavesTheStoredKeysToTheirKey) {
    constexpr uint32_t kKey = 0x52000001u;
    auto saveWith = [&](std::vector<uint32_t> keys) {
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16));
        for (uint32_t key : keys) ASSERT_FALSE(db.checkAndAdd(key, 1, key + 1000));
        db.snapshot();
        ASSERT_TRUE(db.save());
    };
    saveWith({kKey});
    const std::string keys = tmp.read("tolvo32.dup");
    const std::string identities = tmp.read("tolvo64.dup");
    // Opens the files of the first save and adds key 7, so these identities belong to a database
    // of two keys and do not fit the one-key file kept above.
    saveWith({7});
    const std::string laterIdentities = tmp.read("tolvo64.dup");
    std::string flipped = identities;
    // The header takes 64 bytes and bucket 0 takes 64 identities of 8 bytes, so bucket 1 begins at
    // 576. One flipped bit there leaves the size and the header as they were.
    flipped[64 + 8 * 64 + 3] ^= 1;  // the identity of the key (bucket 1, slot 0)
    std::string otherK = identities;
    otherK[32] = 32;
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"missing", std::nullopt},
        {"an identity changed", flipped},
        {"another K", otherK},
        {"cut short", identities.substr(0, identities.size() - 8)},
        {"saved with other keys", laterIdentities},
    };
    for (const auto& [what, file] : cases) {
        tmp.write("tolvo32.dup", keys);
        if (file)
            tmp.write("tolvo64.dup", *file);
        else
            ASSERT_TRUE(deleteFile(tmp.file("tolvo64.dup")));
        std::optional<LogFile> log(std::in_place);
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16)) << what;
        EXPECT_NE(log->text().find("tolvo64.dup is missing or does not belong to"), std::string::npos) << what;
        // The key was saved with identity kKey + 1000, so 999 would make it another message if the
        // identities were believed. The answer "duplicate" shows that they were dropped.
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 999)) << what << ": the 32-bit rule";
        ASSERT_TRUE(db.save());
        // The first log must end before the second begins: its destructor resets the global
        // settings and would silence the new one.
        log.reset();
        LogFile quiet;
        ASSERT_TRUE(db.open(path(), 16));
        EXPECT_EQ(quiet.text(), "") << what;
        // The save wrote an identity file that fits, hence the empty log, but it could not recover
        // the lost identity. The key goes on matching any message.
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 999)) << what << ": still not known";
        db.close();
    }
}

TEST_F(DupDatabaseTest, WithoutIdentitiesTheKeysAloneCount) {
    DupDatabase db;
    ASSERT_TRUE(db.open(path(), 16, DupIdentities::none));
    EXPECT_FALSE(db.checkAndAdd(5, 1, 111));
    // Another identity, but the same key: without identities this is a duplicate, where the
    // default mode would record a second message.
    EXPECT_TRUE(db.checkAndAdd(5, 1, 222));
    EXPECT_TRUE(db.identities(1).empty());
    db.snapshot();
    ASSERT_TRUE(db.save());
    EXPECT_EQ(listDirectory(tmp.path()), std::vector<std::string>{"tolvo32.dup"});
}

// The save writes tolvo64.dup.new, then tolvo32.dup, then renames the first to tolvo64.dup: a kill between any two
// of the steps leaves the keys with identities that fit them under one of the two names.
TEST_F(DupDatabaseTest, AKillWithinTheSaveLeavesFittingIdentities) {
    constexpr uint32_t kKey = 0x52000001u;
    auto saveWith = [&](uint64_t identity) {
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16));
        ASSERT_FALSE(db.checkAndAdd(kKey, 1, identity));
        db.snapshot();
        ASSERT_TRUE(db.save());
    };
    saveWith(111);
    const std::string keysBefore = tmp.read("tolvo32.dup");
    const std::string identitiesBefore = tmp.read("tolvo64.dup");
    saveWith(222);
    const std::string keysAfter = tmp.read("tolvo32.dup");
    const std::string identitiesAfter = tmp.read("tolvo64.dup");
    EXPECT_TRUE(tmp.read("tolvo64.dup.new").empty()) << "renamed at the end";
    struct Case {
        const char* what;
        // References, so that the loop can tell by address which save the keys come from. The
        // strings, the empty one included, must outlive the cases.
        const std::string &keys, &identities, &pending;
    };
    const std::string none;
    for (const Case& c : {Case{"before the new identities", keysBefore, identitiesBefore, none},
                          Case{"before the keys", keysBefore, identitiesBefore, identitiesAfter},
                          Case{"before the rename", keysAfter, identitiesBefore, identitiesAfter}}) {
        tmp.write("tolvo32.dup", c.keys);
        tmp.write("tolvo64.dup", c.identities);
        if (c.pending.empty())
            ASSERT_TRUE(deleteFileIfPresent(tmp.file("tolvo64.dup.new")));
        else
            tmp.write("tolvo64.dup.new", c.pending);
        LogFile log;
        DupDatabase db;
        ASSERT_TRUE(db.open(path(), 16));
        // An empty log means that identities fitting the keys were found. In the last case these
        // can only be the ones in tolvo64.dup.new, since tolvo64.dup is still that of the first
        // save.
        EXPECT_EQ(log.text(), "") << c.what;
        const bool saved = &c.keys == &keysAfter;
        EXPECT_TRUE(db.checkAndAdd(kKey, 1, 111)) << c.what;
        // With the keys of the first save, 222 has to be new. Had the identities been given up,
        // the 32-bit key alone would match and call it a duplicate, so this also proves that they
        // were used.
        EXPECT_EQ(db.checkAndAdd(kKey, 1, 222), saved) << c.what << ": only a key of the second save";
        db.close();
    }
}
