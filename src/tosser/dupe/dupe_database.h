#pragma once
// The duplicate database: the last 4K keys of each of 256 buckets, kept in memory for a
// run and written back to tolvo32.dup at its end. Keys added since the last snapshot
// belong to work that has not been committed and are removed again before the save.
// Beside each key the identity of its message (tolvo64.dup, same ring, saved with it): a key
// that matches is a duplicate only when the identities agree or one of them is not known.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tosser/dupe/dupe_bucket_index.h"
#include "tosser/dupe/dupe_file_layout.h"
#include "tosser/dupe/dupe_page_journal.h"

struct ConfigRecord;
struct MessageRecord;
struct ControlLines;

struct DupStoredKey {
    uint32_t key = 0;
    uint8_t bucket = 0;
    uint64_t identity = 0;  // 0: not known
};

// DupIdentities::none: the 32-bit keys alone, tolvo64.dup is neither read nor written.
enum class DupIdentities { kept, none };
// DupWriteBack::changedPages: a database read whole from its files gets only the pages a run changed written back,
// in place; wholeFiles: both files are replaced as a whole at every save. The bytes are the same either way.
enum class DupWriteBack { changedPages, wholeFiles };

class DupDatabase {
public:
    // Loads path; a file that is missing, short or of the wrong size gives an empty
    // database. A different stored size is converted bucket by bucket. sizeK below
    // kDupMinSizeK is raised to it. The identities come from tolvo64.dup beside path when it
    // belongs to the keys loaded; otherwise the loaded keys have none (and the log says so).
    // A tolvodup.jnl left by a save cut short is completed first. False when the memory cannot be had or that
    // journal cannot be completed (failure() tells which).
    [[nodiscard]] bool open(const std::string& path, unsigned sizeK, DupIdentities identities = DupIdentities::kept,
                            DupWriteBack writeBack = DupWriteBack::changedPages);
    enum class Failure { none, memory, journal };
    [[nodiscard]] Failure failure() const { return failure_; }
    [[nodiscard]] bool isOpen() const { return open_; }

    // True when the key is in the bucket with an identity that agrees (or is not known on
    // either side, identity 0 here); otherwise it is recorded there with the identity.
    bool checkAndAdd(uint32_t key, uint8_t bucket, uint64_t identity = 0);
    // The keys recorded since the last snapshot, bucket by bucket in the order they came.
    std::vector<DupStoredKey> keysSinceSnapshot() const;
    // The current write positions become the committed ones.
    void snapshot();
    // Clears every key recorded since the last snapshot.
    void rollBack();
    // Rolls back, writes the database back and closes. False when tolvo32.dup could not be written: the previous
    // database is then left as it was, or completed to the new one by the next open. A failed tolvo64.dup of a
    // whole save is logged only: the next run takes the keys without identities. Closed either way.
    [[nodiscard]] bool save();
    // Frees the memory without saving.
    void close();

    unsigned sizeK() const { return header_.sizeK; }
    const std::string& path() const { return path_; }
    const DupFileHeader& header() const { return header_; }
    std::span<const uint32_t> bucket(unsigned index) const;
    // The identities of a bucket's slots; empty with DupIdentities::none.
    std::span<const uint64_t> identities(unsigned index) const;
    const std::string& identityPath() const { return identityPath_; }

private:
    // The digest of the file's bytes in *keysDigest.
    [[nodiscard]] bool load(const std::string& path, uint64_t* keysDigest);
    [[nodiscard]] bool loadIdentities(const std::string& path, unsigned storedK, uint64_t keysDigest);
    std::string pendingIdentityPath() const;
    DupIdentityHeader identityHeader() const;
    [[nodiscard]] bool writePendingIdentities();
    [[nodiscard]] bool saveWhole();
    [[nodiscard]] bool saveChangedPages();
    // Where the bytes of a slot are in the two files.
    void markSlot(size_t slot);
    std::span<uint32_t> ring(unsigned index);
    [[nodiscard]] bool sameMessage(unsigned bucketIndex, uint32_t position, uint64_t identity) const;
    void setSlot(unsigned bucketIndex, uint32_t position, uint32_t key, uint64_t identity);
    void clearSlots(unsigned bucketIndex, uint32_t from, uint32_t to);

    bool open_ = false;
    std::string path_;
    DupFileHeader header_{};
    size_t ringSize_ = 0;
    std::vector<uint32_t> table_;
    std::string identityPath_;          // empty with DupIdentities::none
    std::vector<uint64_t> identities_;  // one per slot of table_, or none
    std::array<uint32_t, kDupBucketCount> committed_{};
    // Keys added per bucket since the snapshot; a whole ring of them leaves nothing committed.
    std::array<uint32_t, kDupBucketCount> added_{};
    std::vector<DupBucketIndex> index_;
    std::array<bool, kDupBucketCount> indexed_{};  // built on the bucket's first test
    Failure failure_ = Failure::none;
    DupWriteBack writeBack_ = DupWriteBack::wholeFiles;  // changedPages only for files read whole as they are
    DupFilePaths files_;
    DupDirtyPages keyPages_;
    DupDirtyPages identityPages_;
};

// The run's database, as the toss and scan use it. Only with "Dupe detection"; the command owns it.
struct DupRun {
    DupDatabase database;
    bool ignoreMsgId = false;
};

// TOLVO_DUP_IDENTITY=0 keeps the 32-bit keys alone (and the memory of tolvo64.dup, K x 8 KB).
DupIdentities dupIdentitiesFromEnvironment();
// TOLVO_DUP_WRITE=whole replaces both files as a whole at every save.
DupWriteBack dupWriteBackFromEnvironment();

// A failed allocation ends the run (exit code 2).
void dupOpen(DupRun& dupes, const ConfigRecord& cfg, const std::string& systemDir);
// True when the message was seen before in this area (areaKey: the area's tagCrc);
// otherwise its key is recorded. Always false while the database is not open.
bool dupCheck(DupRun& dupes, const MessageRecord& msg, uint32_t areaKey);
// The same with the control lines of msg.text already found.
bool dupCheck(DupRun& dupes, const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey);
void dupSnapshot(DupRun& dupes);
// Keys recorded since the last snapshot (none while the database is not open).
std::vector<DupStoredKey> dupKeysSinceSnapshot(DupRun& dupes);
// Rolls back uncommitted keys, writes tolvo32.dup and closes; nothing when not open, so
// it can be the fatal-exit hook and still be called at the end.
// False when the file could not be written.
[[nodiscard]] bool dupSave(DupRun& dupes);
