// The in-place write-back of the duplicate database against the whole rewrite it replaces, and the journal a save
// cut short leaves for the next open.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/run/logging.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/dupe/dupe_page_journal.h"

namespace {

constexpr unsigned kSizeK = 64;  // 1 KB of keys a bucket: four buckets a page

struct Step {
    uint32_t key;
    uint8_t bucket;
    uint64_t identity;
};

// Keys in a few buckets, so that rings go round, with repeats that are duplicates.
std::vector<Step> randomSteps(std::mt19937& random, size_t count, unsigned buckets) {
    std::vector<Step> steps;
    std::uniform_int_distribution<uint32_t> key(1, 400);
    std::uniform_int_distribution<unsigned> bucket(0, buckets - 1);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = key(random);
        const auto b = static_cast<uint8_t>(bucket(random) * 37 % kDupBucketCount);
        steps.push_back({k << 8 | b, b, k % 5 == 0 ? 0 : k * 7919u});
    }
    return steps;
}

// The same steps through both write-backs; each open reads what the last save wrote.
class DupWriteBackPair {
public:
    explicit DupWriteBackPair(DupIdentities identities) : identities_(identities) {}
    void run(const std::vector<Step>& committed, const std::vector<Step>& uncommitted) {
        for (auto [dir, writeBack] :
             {std::pair{&inPlace, DupWriteBack::changedPages}, std::pair{&whole, DupWriteBack::wholeFiles}}) {
            DupDatabase db;
            ASSERT_TRUE(db.open(dir->file(kDupFileName), kSizeK, identities_, writeBack));
            for (const Step& s : committed) (void)db.checkAndAdd(s.key, s.bucket, s.identity);
            db.snapshot();
            for (const Step& s : uncommitted) (void)db.checkAndAdd(s.key, s.bucket, s.identity);
            ASSERT_TRUE(db.save());
        }
    }
    TempDir inPlace;
    TempDir whole;

private:
    DupIdentities identities_;
};

}  // namespace

// Small and large changes, rings that go round, keys rolled back at the save, with and without the identities:
// the files are those of the whole rewrite after every save, the small ones written where they are.
TEST(DupWriteBack, ChangedPagesGiveTheBytesOfTheWholeFiles) {
    configureLog({});
    for (DupIdentities identities : {DupIdentities::kept, DupIdentities::none}) {
        const char* what = identities == DupIdentities::kept ? "identities kept" : "keys alone";
        std::mt19937 random(20270104);
        DupWriteBackPair pair(identities);
        pair.run(randomSteps(random, 50, 256), {});
        // Left by a whole save killed before its keys: of no keys that were kept, so the first save in place drops it.
        pair.inPlace.write("tolvo64.dup.new", "stale");
        struct Round {
            size_t committed, uncommitted;
            unsigned buckets;
            bool inPlace;  // few pages changed
        };
        const Round rounds[] = {{3, 0, 3, true},        {300, 40, 2, true}, {0, 0, 1, true},   {5, 20, 4, true},
                                {2000, 10, 256, false}, {1, 0, 1, true},    {0, 300, 3, true}, {700, 700, 6, true}};
        for (size_t n = 0; n < std::size(rounds); ++n) {
            const Round& r = rounds[n];
            const uint64_t before = fileIdentity(pair.inPlace.file(kDupFileName)).value().inode;
            pair.run(randomSteps(random, r.committed, r.buckets), randomSteps(random, r.uncommitted, r.buckets));
            for (const char* name : {kDupFileName, kDupIdentityFileName})
                ASSERT_EQ(pair.inPlace.read(name), pair.whole.read(name)) << what << ", round " << n << ": " << name;
            EXPECT_EQ(fileIdentity(pair.inPlace.file(kDupFileName)).value().inode == before, r.inPlace)
                << what << ", round " << n;
            EXPECT_FALSE(isRegularFile(pair.inPlace.file(kDupJournalFileName))) << what << ", round " << n;
        }
        EXPECT_EQ(isRegularFile(pair.inPlace.file("tolvo64.dup.new")), identities == DupIdentities::none) << what;
    }
}

namespace {
// A journal from the files as they are to the files given, of the pages that differ.
std::string journalTo(const TempDir& dir, const std::string& keys, const std::string& identities) {
    std::vector<DupDirtyPages> dirty(2);
    std::vector<DupFileImage> images;
    const std::string* target[] = {&keys, &identities};
    const char* names[] = {kDupFileName, kDupIdentityFileName};
    const size_t headers[] = {sizeof(DupFileHeader), sizeof(DupIdentityHeader)};
    for (size_t f = 0; f < 2; ++f) {
        const std::string now = dir.read(names[f]);
        const std::string& want = *target[f];
        dirty[f].reset(want.size());
        for (size_t at = 0; at < want.size(); at += kDupPageBytes)
            if (now.compare(at, kDupPageBytes, want, at, kDupPageBytes) != 0) dirty[f].mark(at, 1);
        const auto bytes = std::as_bytes(std::span(want.data(), want.size()));
        images.push_back({static_cast<DupFileKind>(f), bytes.first(headers[f]), bytes.subspan(headers[f]), &dirty[f]});
    }
    const std::vector<std::byte> journal = dupJournalBytes(images);
    return std::string(reinterpret_cast<const char*>(journal.data()), journal.size());
}
}  // namespace

// A whole journal is written into the files before they are read; one cut short, damaged or of other files was
// never begun on them and is only removed. Either way no journal stays.
TEST(DupWriteBack, JournalLeftBehindIsCompletedOrDropped) {
    configureLog({});
    TempDir dir;
    auto save = [&](uint32_t key, uint64_t identity) {
        DupDatabase db;
        ASSERT_TRUE(db.open(dir.file(kDupFileName), kSizeK));
        ASSERT_FALSE(db.checkAndAdd(key, 9, identity));
        db.snapshot();
        ASSERT_TRUE(db.save());
    };
    save(0x100, 11);
    const std::string oldKeys = dir.read(kDupFileName), oldIdentities = dir.read(kDupIdentityFileName);
    save(0x200, 22);
    const std::string newKeys = dir.read(kDupFileName), newIdentities = dir.read(kDupIdentityFileName);
    dir.write(kDupFileName, oldKeys);
    dir.write(kDupIdentityFileName, oldIdentities);
    const std::string journal = journalTo(dir, newKeys, newIdentities);
    ASSERT_EQ(journal.size(), 4 * (kDupPageBytes + 16) + 64) << "the changed pages only";

    std::string flipped = journal;
    flipped[journal.size() / 2] ^= 0x40;
    std::string otherSize = journal;
    const uint64_t wrongSize = newKeys.size() + kDupPageBytes;
    std::memcpy(otherSize.data() + offsetof(DupJournalHeader, keysFileSize), &wrongSize, sizeof(wrongSize));
    struct Case {
        const char* what;
        std::string journal;
        bool completed;
    };
    const Case cases[] = {{"whole", journal, true},
                          {"cut short", journal.substr(0, journal.size() - 1), false},
                          {"header only", journal.substr(0, sizeof(DupJournalHeader)), false},
                          {"a byte changed", flipped, false},
                          {"for another size of tolvo32.dup", otherSize, false},
                          {"longer", journal + "x", false},
                          {"empty", "", false}};
    for (const Case& c : cases) {
        dir.write(kDupFileName, oldKeys);
        dir.write(kDupIdentityFileName, oldIdentities);
        dir.write(kDupJournalFileName, c.journal);
        DupDatabase db;
        ASSERT_TRUE(db.open(dir.file(kDupFileName), kSizeK)) << c.what;
        EXPECT_FALSE(isRegularFile(dir.file(kDupJournalFileName))) << c.what;
        EXPECT_EQ(dir.read(kDupFileName) == newKeys, c.completed) << c.what;
        EXPECT_EQ(dir.read(kDupIdentityFileName) == newIdentities, c.completed) << c.what;
        if (!c.completed) {
            EXPECT_EQ(dir.read(kDupFileName), oldKeys) << c.what;
        }
        // The keys read are those of the files: a second key's identity, or only the first's.
        EXPECT_EQ(db.checkAndAdd(0x200, 9, 22), c.completed) << c.what;
        EXPECT_TRUE(db.checkAndAdd(0x100, 9, 11)) << c.what;
        db.close();
    }

    // Without tolvo64.dup the keys' pages still go in; the keys then count by themselves.
    dir.write(kDupFileName, oldKeys);
    ASSERT_TRUE(deleteFile(dir.file(kDupIdentityFileName)));
    dir.write(kDupJournalFileName, journal);
    DupDatabase db;
    ASSERT_TRUE(db.open(dir.file(kDupFileName), kSizeK));
    EXPECT_EQ(dir.read(kDupFileName), newKeys);
    EXPECT_TRUE(db.checkAndAdd(0x200, 9, 99)) << "the 32-bit rule";
    db.close();
}
