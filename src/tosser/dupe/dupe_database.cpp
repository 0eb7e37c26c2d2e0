/*
 * Keeps the keys of messages already seen in 256 rings held in one table, and tells whether a new
 * key is among them. open() loads or converts the file, checkAndAdd() tests and records, and
 * save() writes the whole table back. Each ring has a write position, and a full ring overwrites
 * its oldest key. snapshot() and rollBack() work with the committed positions and the counts of
 * added keys, so that uncommitted keys never reach the file. The free functions at the end wrap
 * this for a run and do nothing while the database is closed.
 */
#include "tosser/dupe/dupe_database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "tosser/dupe/dupe_key.h"

namespace {
DupFileHeader freshHeader(unsigned sizeK) {
    DupFileHeader header{};
    std::memcpy(header.ident, kDupFileIdent, sizeof(header.ident));
    header.bucketCount = kDupBucketCount;
    header.positionCount = kDupBucketCount;
    header.sizeK = sizeK;
    return header;
}

// A header is taken only when the file is as long as it says and that length fits its K,
// so that no bucket is read from beyond the end.
bool headerFits(const DupFileHeader& header, int64_t actualSize) {
    // For a K of 16 the file must have 16 x 4096 + 1280 = 66816 bytes, both in the header and on
    // the disk.
    return header.sizeK > 0 && actualSize >= 0 && static_cast<uint64_t>(actualSize) == header.fileSize &&
           header.fileSize == dupFileSize(header.sizeK);
}
// A database that cannot be used is started anew, but the old one stays for the sysop under another name.
void setAsideDamaged(const std::string& path) {
    const int64_t size = fileSize(path);
    if (size < 0) return;  // none yet
    // Tries ".bad", then ".bad1" to ".bad99". Only a name already taken leads to the next one;
    // after another error a new name would not help.
    for (int n = 0; n < 100; ++n) {
        const std::string target = path + ".bad" + (n == 0 ? std::string() : std::to_string(n));
        if (renameNoReplace(path, target)) {
            logPrintf(LOG_ALWAYS,
                      "Duplicate database %s (%lld bytes) is damaged or of the wrong size: kept as %s, "
                      "a new one is started",
                      path.c_str(), static_cast<long long>(size), target.c_str());
            return;
        }
        if (errno != EEXIST) break;
    }
    logPrintf(LOG_ALWAYS,
              "Duplicate database %s is damaged or of the wrong size and cannot be renamed (%s): a new "
              "one replaces it",
              path.c_str(), std::strerror(errno));
}

}  // namespace

bool DupDatabase::open(const std::string& path, unsigned sizeK) {
    close();
    sizeK = std::max(sizeK, kDupMinSizeK);
    path_ = path;
    ringSize_ = dupRingSize(sizeK);
    try {
        // Every allocation of the database is made inside this block, so one failure frees all of
        // it through close(). A K of 16 gives rings of 64 keys and a table of 16384.
        table_.assign(ringSize_ * kDupBucketCount, 0);
        index_.resize(kDupBucketCount);
        for (DupBucketIndex& index : index_) index.reserve(ringSize_);
    } catch (const std::bad_alloc&) {
        close();
        return false;
    }
    header_ = freshHeader(sizeK);
    if (!load(path)) {
        // load() may have filled part of the table before it failed, so the table is emptied
        // again.
        std::fill(table_.begin(), table_.end(), 0);
        header_ = freshHeader(sizeK);
        setAsideDamaged(path);
    }
    // After a conversion the header still holds the length of the old file, so it is computed anew
    // for the K in use.
    header_.fileSize = static_cast<uint32_t>(dupFileSize(sizeK));
    indexed_.fill(false);
    open_ = true;
    // What came from the file counts as committed, so a rollback clears only keys added after this
    // point.
    snapshot();
    return true;
}

bool DupDatabase::load(const std::string& path) {
    File file;
    DupFileHeader stored{};
    if (!file.open(path, kOpenRead) || !file.readFullyAt(&stored, sizeof(stored), 0) ||
        !headerFits(stored, file.size()))
        return false;
    // open() has already put the wanted K into header_, and the table has been sized for it.
    const unsigned sizeK = header_.sizeK;
    if (stored.sizeK == sizeK) {
        if (!file.readFullyAt(table_.data(), dupTableBytes(sizeK), sizeof(DupFileHeader))) return false;
    } else {
        // Each bucket keeps the start of its old ring.
        const size_t storedRing = dupRingSize(stored.sizeK);
        // Going from K 32 to 16 keeps the first 64 of 128 keys per bucket: bucket 1 is read at
        // 1280 + 128 x 4 = 1792 into table_[64]. Going from 16 to 32 keeps all 64, and the other
        // slots stay 0.
        const size_t keep = std::min(ringSize_, storedRing);
        for (unsigned i = 0; i < kDupBucketCount; ++i) {
            const int64_t offset = static_cast<int64_t>(sizeof(DupFileHeader) + i * storedRing * sizeof(uint32_t));
            if (!file.readFullyAt(&table_[i * ringSize_], keep * sizeof(uint32_t), offset)) return false;
        }
    }
    header_ = stored;
    // The stored header is taken for its write positions, but the table now has the wanted K.
    header_.sizeK = sizeK;
    // A position outside the ring would write beyond the bucket.
    for (uint32_t& position : header_.writePosition)
        if (position >= ringSize_) position = 0;
    return true;
}

std::span<uint32_t> DupDatabase::ring(unsigned index) {
    return std::span(table_).subspan(index * ringSize_, ringSize_);
}

// Unlike ring(), this checks its index and gives an empty span for a closed database or a bucket
// that does not exist.
std::span<const uint32_t> DupDatabase::bucket(unsigned index) const {
    if (!open_ || index >= kDupBucketCount) return {};
    return std::span(table_).subspan(index * ringSize_, ringSize_);
}

void DupDatabase::setSlot(unsigned bucketIndex, uint32_t position, uint32_t key) {
    std::span<uint32_t> slots = ring(bucketIndex);
    // The index holds positions and reads the keys from the ring, so the old key must still be in
    // its slot while it is erased, and the new one in place before the insert. An index not yet
    // built is skipped, since build() reads the whole ring later.
    if (indexed_[bucketIndex]) index_[bucketIndex].erase(slots, position);
    slots[position] = key;
    if (indexed_[bucketIndex]) index_[bucketIndex].insert(slots, position);
}

void DupDatabase::clearSlots(unsigned bucketIndex, uint32_t from, uint32_t to) {
    // The slot at "to" is not cleared; equal bounds clear nothing.
    for (uint32_t position = from; position < to; ++position) setSlot(bucketIndex, position, 0);
}

bool DupDatabase::checkAndAdd(uint32_t key, uint8_t bucketIndex) {
    if (!open_) return false;
    std::span<uint32_t> slots = ring(bucketIndex);
    // Building waits for the first test of a bucket, so buckets that no message hits cost no time.
    if (!indexed_[bucketIndex]) {
        index_[bucketIndex].build(slots);
        indexed_[bucketIndex] = true;
    }
    if (index_[bucketIndex].contains(slots, key)) return true;
    // A reference into the header, so moving it on also changes what save() writes. The slot it
    // names holds the oldest key once the ring is full.
    uint32_t& position = header_.writePosition[bucketIndex];
    setSlot(bucketIndex, position, key);
    position = static_cast<uint32_t>((position + 1) % ringSize_);
    // The count stops at the ring size, because older additions have been overwritten by then.
    if (added_[bucketIndex] < ringSize_) ++added_[bucketIndex];
    return false;
}

std::vector<DupStoredKey> DupDatabase::keysSinceSnapshot() const {
    std::vector<DupStoredKey> keys;
    if (!open_) return keys;
    for (unsigned i = 0; i < kDupBucketCount; ++i) {
        const uint32_t count = added_[i];
        const uint32_t end = header_.writePosition[i];
        for (uint32_t n = count; n > 0; --n) {
            // Walks from the oldest added key to the newest. With a ring of 64, a write position
            // of 2 and 4 keys added, the slots are 62, 63, 0 and 1. Adding the ring size first
            // keeps the unsigned difference from going below zero.
            const auto position = static_cast<uint32_t>((end + ringSize_ - n) % ringSize_);
            keys.push_back({table_[i * ringSize_ + position], static_cast<uint8_t>(i)});
        }
    }
    return keys;
}

void DupDatabase::snapshot() {
    std::copy(std::begin(header_.writePosition), std::end(header_.writePosition), committed_.begin());
    added_.fill(0);
}

void DupDatabase::rollBack() {
    if (!open_) return;
    const auto end = static_cast<uint32_t>(ringSize_);
    for (unsigned i = 0; i < kDupBucketCount; ++i) {
        const uint32_t from = committed_[i];
        const uint32_t to = header_.writePosition[i];
        // Equal positions can mean no key added or a whole ring of them, and only the count tells
        // the two apart.
        if (added_[i] >= ringSize_) {
            // The ring went all the way round: no committed key is left in it.
            clearSlots(i, 0, end);
        } else if (to >= from) {
            clearSlots(i, from, to);
        } else {
            // The added keys wrapped past the end. With a ring of 64, from 62 and to 2, slots 0 to
            // 1 and 62 to 63 are cleared.
            clearSlots(i, 0, to);
            clearSlots(i, from, end);
        }
        header_.writePosition[i] = from;
    }
    added_.fill(0);
}

bool DupDatabase::save() {
    if (!open_) return true;
    rollBack();
    AtomicFile out;
    // The chain stops at the first failure, so commit() replaces the old file only after both
    // writes succeeded.
    const bool ok = out.open(path_) && out.write(&header_, sizeof(header_)) &&
                    out.write(table_.data(), table_.size() * sizeof(uint32_t)) && out.commit();
    close();
    return ok;
}

void DupDatabase::close() {
    open_ = false;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint32_t>().swap(table_);
    std::vector<DupBucketIndex>().swap(index_);
    indexed_.fill(false);
    added_.fill(0);
    ringSize_ = 0;
}

void dupOpen(DupRun& state, const ConfigRecord& cfg, const std::string& systemDir) {
    // Without the option the database stays closed, and dupCheck then reports every message as
    // new.
    if (!(cfg.mailOptions & kMailDupeDetection)) return;
    state.ignoreMsgId = (cfg.mailOptions & kMailIgnoreMsgId) != 0;
    if (!state.database.open(resolveExisting(systemDir, kDupFileName), cfg.dupRecsK))
        fatalExit(kExitResources, "Can't allocate dupbuffer space");
}

bool dupCheck(DupRun& state, const MessageRecord& msg, uint32_t areaKey) {
    return dupCheck(state, msg, findControlLines(msg.text), areaKey);
}

bool dupCheck(DupRun& state, const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey) {
    if (!state.database.isOpen()) return false;
    const DupKey key = dupKey(msg, lines, areaKey, state.ignoreMsgId ? MsgIdKey::ignore : MsgIdKey::use);
    return state.database.checkAndAdd(key.key, key.bucket);
}

void dupSnapshot(DupRun& dupes) { dupes.database.snapshot(); }

std::vector<DupStoredKey> dupKeysSinceSnapshot(DupRun& dupes) { return dupes.database.keysSinceSnapshot(); }

bool dupSave(DupRun& dupes) {
    DupDatabase& database = dupes.database;
    if (!database.isOpen()) return true;
    if (database.save()) return true;
    logMessage("Can't write to dup file", LOG_ALWAYS);
    return false;
}
