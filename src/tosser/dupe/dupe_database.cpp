/*
 * Keeps the most recent message keys in 256 rings in memory, says whether a key was seen before,
 * and carries the rings from one run to the next. Opening completes a left-over journal, then
 * loads the key table and the identities that belong to it, and falls back to zeroed tables where
 * the stored bytes do not fit. Each check either finds the key through a hash index of its bucket
 * or writes it over the oldest slot and marks the file pages touched. A snapshot fixes the write
 * positions as committed; saving first clears what came after it, then writes either the marked
 * pages through a journal or both files whole. The free functions at the end wrap one database per
 * run and do nothing useful until it has been opened.
 */
#include "tosser/dupe/dupe_database.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "common/text/hash64.h"
#include "common/text/printable_text.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tosser/dupe/dupe_key.h"

namespace {
// Reserved bytes and write positions stay zero through the value initialisation. fileSize stays 0
// here too; open fills it in once the final K is settled.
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
    // For K = 16 the only accepted length is 16 x 4096 + 1280 = 66816 bytes, both in the header
    // and on disk. K = 0 is refused because it would give rings without slots.
    return header.sizeK > 0 && actualSize >= 0 && static_cast<uint64_t>(actualSize) == header.fileSize &&
           header.fileSize == dupFileSize(header.sizeK);
}
// A database that cannot be used is started anew, but the old one stays for the sysop under another name.
void setAsideDamaged(const std::string& path) {
    // The size is taken before the rename because the log line needs it, and a negative one
    // doubles as the test for a missing file, which is no damage.
    const int64_t size = fileSize(path);
    if (size < 0) return;  // none yet
    Status renamed;
    // The names tried are .bad, .bad1 and so on up to .bad99, so earlier damaged copies are never
    // overwritten.
    for (int n = 0; n < 100; ++n) {
        const std::string target = path + ".bad" + (n == 0 ? std::string() : std::to_string(n));
        renamed = renameNoReplace(path, target);
        if (renamed) {
            logPrintf(LOG_ALWAYS,
                      "Duplicate database %s (%lld bytes) is damaged or of the wrong size: kept as %s, "
                      "a new one is started",
                      path.c_str(), static_cast<long long>(size), target.c_str());
            return;
        }
        // Only a name already taken is worth another number; any other error would meet the next
        // name as well. With all hundred names taken the loop ends and the last error is logged
        // below.
        if (renamed.errorNumber() != EEXIST) break;
    }
    logPrintf(LOG_ALWAYS,
              "Duplicate database %s is damaged or of the wrong size and cannot be renamed (%s): a new "
              "one replaces it",
              path.c_str(), renamed.reason().c_str());
}

// The rings of a stored table of storedRing slots a bucket into table of ring slots a bucket: each bucket keeps the
// start of its old ring. digest takes the stored table as it is in the file.
template <typename Slot>
bool readRings(File& file, int64_t offset, size_t storedRing, std::vector<Slot>& table, size_t ring, Hash64& digest) {
    // With equal ring sizes the memory layout is that of the file, so one read fills the whole
    // table.
    if (storedRing == ring) {
        if (!file.readFullyAt(table.data(), table.size() * sizeof(Slot), offset)) return false;
        digest.add(std::as_bytes(std::span(table)));
        return true;
    }
    std::vector<Slot> stored(storedRing);
    // From K = 32 to K = 16 the rings shrink from 128 to 64 slots and slots 64 to 127 are dropped.
    // The other way round slots 64 to 127 are not written here and keep the zeros the caller put
    // there, which mean empty.
    const size_t keep = std::min(ring, storedRing);
    for (unsigned i = 0; i < kDupBucketCount; ++i) {
        const int64_t at = offset + static_cast<int64_t>(i * storedRing * sizeof(Slot));
        if (!file.readFullyAt(stored.data(), storedRing * sizeof(Slot), at)) return false;
        // The whole stored ring goes into the digest, dropped slots included, since the digest it
        // is compared with was taken over the full table in the file.
        digest.add(std::as_bytes(std::span(stored)));
        std::copy_n(stored.begin(), keep, table.begin() + static_cast<ptrdiff_t>(i * ring));
    }
    return true;
}

// Must add the same bytes in the same order as load does, header first and then the table, or the
// identities saved with these keys would be refused at the next open.
uint64_t keysDigest(const DupFileHeader& header, const std::vector<uint32_t>& table) {
    return Hash64().addValue(header).add(std::as_bytes(std::span(table))).value();
}

// The ident is copied without its terminating zero and the rest of the field stays zero, so
// loadIdentities can compare all 32 bytes. Both digests are left 0 for identityHeader to fill in.
DupIdentityHeader freshIdentityHeader(unsigned sizeK) {
    DupIdentityHeader header{};
    std::memcpy(header.ident, kDupIdentityIdent, sizeof(kDupIdentityIdent) - 1);
    header.sizeK = sizeK;
    header.fileSize = dupIdentityFileSize(sizeK);
    return header;
}

void cantWriteIdentities(const std::string& path, int error) {
    logPrintf(LOG_ALWAYS, "Can't write %s (%s): the next run takes the duplicate keys without their identities",
              printableText(path).c_str(), std::strerror(error));
}
}  // namespace

// Only the exact text 0 turns identities off; an unset variable or any other text keeps them.
DupIdentities dupIdentitiesFromEnvironment() {
    const char* text = std::getenv("TOLVO_DUP_IDENTITY");
    return text && std::string_view(text) == "0" ? DupIdentities::none : DupIdentities::kept;
}

// The comparison is exact and case-sensitive: anything but whole, or no variable at all, leaves
// the page-wise save.
DupWriteBack dupWriteBackFromEnvironment() {
    const char* text = std::getenv("TOLVO_DUP_WRITE");
    return text && std::string_view(text) == "whole" ? DupWriteBack::wholeFiles : DupWriteBack::changedPages;
}

// The order matters: the journal is completed before any file is read, the memory is taken before
// loading, and the identities are read while header_ still has the stored K. Keys of a database
// that is still open are dropped unsaved by the close at the start.
bool DupDatabase::open(const std::string& path, unsigned sizeK, DupIdentities identities, DupWriteBack writeBack) {
    close();
    failure_ = Failure::none;
    sizeK = std::max(sizeK, kDupMinSizeK);
    path_ = path;
    const std::string directory(directoryPart(path));
    // The journal's pages of tolvo64.dup go in also when this run does without it, or it would not fit the keys.
    files_ = {path, resolveExisting(directory, kDupIdentityFileName), resolveExisting(directory, kDupJournalFileName)};
    // An empty identityPath_ is the mark, here and in saveWhole, that this run keeps no
    // identities.
    identityPath_ = identities == DupIdentities::none ? std::string() : files_.identities;
    if (!completeDupJournal(files_)) {
        close();
        failure_ = Failure::journal;
        return false;
    }
    ringSize_ = dupRingSize(sizeK);
    try {
        // Zero is the empty slot, and readRings relies on it for the slots it does not fill.
        table_.assign(ringSize_ * kDupBucketCount, 0);
        if (!identityPath_.empty()) identities_.assign(table_.size(), 0);
        index_.resize(kDupBucketCount);
        // The index takes all its memory here; building it and inserting later only reuse these
        // slots.
        for (DupBucketIndex& index : index_) index.reserve(ringSize_);
        keyPages_.reset(dupFileSize(sizeK));
        identityPages_.reset(identityPath_.empty() ? 0 : dupIdentityFileSize(sizeK));
    } catch (const std::bad_alloc&) {
        close();
        failure_ = Failure::memory;
        return false;
    }
    header_ = freshHeader(sizeK);
    uint64_t digest = 0;
    const bool loaded = load(path, &digest);
    if (!loaded) {
        // A read that failed half way may have left some rings filled, and those must not count as
        // keys.
        std::fill(table_.begin(), table_.end(), 0);
        header_ = freshHeader(sizeK);
        setAsideDamaged(path);
    }
    // After a load this is the K of the file, which may differ from the sizeK asked for; otherwise
    // it is the fresh one.
    const unsigned storedK = header_.sizeK;
    // Without keys there is nothing to confirm, and a left-over companion is replaced at the save.
    bool identitiesAsStored = identityPath_.empty();
    if (loaded && !identityPath_.empty()) {
        identitiesAsStored = loadIdentities(identityPath_, storedK, digest);
        // The pending name holds the matching identities when a whole save stopped between
        // replacing the keys and the rename. identitiesAsStored stays false in that case, so the
        // next save is a whole one and puts them under their proper name.
        if (!identitiesAsStored && !loadIdentities(pendingIdentityPath(), storedK, digest)) {
            // Either attempt may have filled part of the table before its digest failed. Zero
            // means not known, so sameMessage then goes by the key alone.
            std::fill(identities_.begin(), identities_.end(), 0);
            logPrintf(LOG_ALWAYS,
                      "%s is missing or does not belong to %s: the stored duplicate keys count by the 32-bit key "
                      "alone",
                      printableText(identityPath_).c_str(), printableText(path).c_str());
        }
    }
    // In place only over files that hold just what was read: otherwise a page left alone would keep what they had.
    writeBack_ = writeBack == DupWriteBack::changedPages && loaded && storedK == sizeK && identitiesAsStored
                     ? DupWriteBack::changedPages
                     : DupWriteBack::wholeFiles;
    // Only now may the header take the K of this run, as the stored one was needed to check the
    // identities.
    header_.sizeK = sizeK;
    header_.fileSize = static_cast<uint32_t>(dupFileSize(sizeK));
    indexed_.fill(false);
    open_ = true;
    // Makes the loaded write positions the committed ones; committed_ would otherwise still hold
    // older values, and rollBack would clear loaded keys.
    snapshot();
    return true;
}

bool DupDatabase::load(const std::string& path, uint64_t* keysDigest) {
    File file;
    DupFileHeader stored{};
    // The header is read before the size test because the expected length comes from its K.
    if (!file.open(path, kOpenRead) || !file.readFullyAt(&stored, sizeof(stored), 0) ||
        !headerFits(stored, file.size()))
        return false;
    Hash64 digest;
    digest.addValue(stored);
    if (!readRings(file, sizeof(DupFileHeader), dupRingSize(stored.sizeK), table_, ringSize_, digest)) return false;
    *keysDigest = digest.value();
    // The stored K stays until the identities of that K are read.
    header_ = stored;
    // A position outside the ring would write beyond the bucket.
    for (uint32_t& position : header_.writePosition) {
        // Happens when the ring shrinks: position 100 of a 128-slot ring has no place in one of 64
        // and restarts at 0. The digest was taken from the header as stored, so this does not part
        // the keys from their identities. The header page is marked because memory now differs
        // from the file.
        if (position < ringSize_) continue;
        position = 0;
        keyPages_.mark(0, sizeof(DupFileHeader));
    }
    return true;
}

// Taken only when it was written with the keys just loaded and is whole: an identity that belonged to another key
// of the slot would let a real duplicate through.
bool DupDatabase::loadIdentities(const std::string& path, unsigned storedK, uint64_t keysDigest) {
    File file;
    DupIdentityHeader stored{};
    const DupIdentityHeader expected = freshIdentityHeader(storedK);
    if (!file.open(path, kOpenRead) || !file.readFullyAt(&stored, sizeof(stored), 0) ||
        std::memcmp(stored.ident, expected.ident, sizeof(stored.ident)) != 0 || stored.sizeK != storedK ||
        stored.fileSize != expected.fileSize || file.size() != static_cast<int64_t>(expected.fileSize) ||
        stored.keysDigest != keysDigest)
        return false;
    Hash64 digest;
    // The rings are read straight into identities_ before the digest is known, so after a false
    // return the caller has to clear or refill them.
    return readRings(file, sizeof(DupIdentityHeader), dupRingSize(storedK), identities_, ringSize_, digest) &&
           digest.value() == stored.tableDigest;
}

std::string DupDatabase::pendingIdentityPath() const { return identityPath_ + ".new"; }

// Digests header_ and table_ as they stand, so it must run after the rollback and after the last
// change to either.
DupIdentityHeader DupDatabase::identityHeader() const {
    DupIdentityHeader header = freshIdentityHeader(header_.sizeK);
    header.keysDigest = keysDigest(header_, table_);
    header.tableDigest = Hash64().add(std::as_bytes(std::span(identities_))).value();
    return header;
}

bool DupDatabase::writePendingIdentities() {
    const DupIdentityHeader header = identityHeader();
    AtomicFile out;
    if (out.open(pendingIdentityPath()) && out.write(&header, sizeof(header)) &&
        out.write(identities_.data(), identities_.size() * sizeof(uint64_t)) && out.commit())
        return true;
    cantWriteIdentities(pendingIdentityPath(), out.error() != 0 ? out.error() : errno);
    return false;
}

// Does no range check: the callers pass a uint8_t or a loop counter below kDupBucketCount.
std::span<uint32_t> DupDatabase::ring(unsigned index) {
    return std::span(table_).subspan(index * ringSize_, ringSize_);
}

std::span<const uint32_t> DupDatabase::bucket(unsigned index) const {
    if (!open_ || index >= kDupBucketCount) return {};
    return std::span(table_).subspan(index * ringSize_, ringSize_);
}

std::span<const uint64_t> DupDatabase::identities(unsigned index) const {
    if (!open_ || index >= kDupBucketCount || identities_.empty()) return {};
    return std::span(identities_).subspan(index * ringSize_, ringSize_);
}

// An unknown identity on either side counts as the same message. Stored 5 against 7 is a different
// message with the same key; stored 0 against 7 is a duplicate.
bool DupDatabase::sameMessage(unsigned bucketIndex, uint32_t position, uint64_t identity) const {
    if (identities_.empty() || identity == 0) return true;
    const uint64_t stored = identities_[bucketIndex * ringSize_ + position];
    return stored == 0 || stored == identity;
}

void DupDatabase::setSlot(unsigned bucketIndex, uint32_t position, uint32_t key, uint64_t identity) {
    std::span<uint32_t> slots = ring(bucketIndex);
    // The index finds the entry through the key still in the slot, so the erase has to come before
    // the write and the insert after it. A bucket not indexed yet needs neither, as its first
    // check builds the index from the ring.
    if (indexed_[bucketIndex]) index_[bucketIndex].erase(slots, position);
    slots[position] = key;
    if (!identities_.empty()) identities_[bucketIndex * ringSize_ + position] = identity;
    markSlot(bucketIndex * ringSize_ + position);
    if (indexed_[bucketIndex]) index_[bucketIndex].insert(slots, position);
}

void DupDatabase::clearSlots(unsigned bucketIndex, uint32_t from, uint32_t to) {
    for (uint32_t position = from; position < to; ++position) setSlot(bucketIndex, position, 0, 0);
}

// A key that is found changes nothing: its slot is not moved up, so it ages from when it was first
// recorded.
bool DupDatabase::checkAndAdd(uint32_t key, uint8_t bucketIndex, uint64_t identity) {
    if (!open_) return false;
    std::span<uint32_t> slots = ring(bucketIndex);
    if (!indexed_[bucketIndex]) {
        index_[bucketIndex].build(slots);
        indexed_[bucketIndex] = true;
    }
    if (index_[bucketIndex].containsWhere(
            slots, key, [&](uint32_t position) { return sameMessage(bucketIndex, position, identity); }))
        return true;
    // A reference into the header, so advancing it below also changes what is saved. In a full
    // ring the slot it names holds the oldest key.
    uint32_t& position = header_.writePosition[bucketIndex];
    setSlot(bucketIndex, position, key, identity);
    position = static_cast<uint32_t>((position + 1) % ringSize_);
    // Stops at the ring size: beyond that the new keys overwrite each other, and no more than a
    // ring of them can be listed or rolled back.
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
            // With 64 slots, an end of 2 and 4 keys added, this visits 62, 63, 0 and 1, oldest
            // first. Adding the ring size before subtracting keeps the value from going below
            // zero.
            const auto position = static_cast<uint32_t>((end + ringSize_ - n) % ringSize_);
            const size_t slot = i * ringSize_ + position;
            keys.push_back({table_[slot], static_cast<uint8_t>(i), identities_.empty() ? 0 : identities_[slot]});
        }
    }
    return keys;
}

void DupDatabase::snapshot() {
    std::copy(std::begin(header_.writePosition), std::end(header_.writePosition), committed_.begin());
    added_.fill(0);
}

// Cleared slots become empty; older keys that the uncommitted ones had overwritten do not come
// back.
void DupDatabase::rollBack() {
    if (!open_) return;
    const auto end = static_cast<uint32_t>(ringSize_);
    for (unsigned i = 0; i < kDupBucketCount; ++i) {
        const uint32_t from = committed_[i];
        const uint32_t to = header_.writePosition[i];
        // The count is needed because a full round brings the write position back to where it
        // began, which looks the same as nothing added.
        if (added_[i] >= ringSize_) {
            // The ring went all the way round: no committed key is left in it.
            clearSlots(i, 0, end);
        } else if (to >= from) {
            // The slots from the committed position up to the current one; none when the two are
            // equal.
            clearSlots(i, from, to);
        } else {
            // The additions wrapped: from 62 to 2 in a ring of 64 clears 0 and 1, then 62 and 63.
            clearSlots(i, 0, to);
            clearSlots(i, from, end);
        }
        // The next key goes into the first cleared slot, so the rollback leaves no gap in the
        // ring.
        header_.writePosition[i] = from;
    }
    added_.fill(0);
}

// One slot number serves both files: slot 320 lies at 1280 + 320 x 4 = 2560 among the keys and at
// 64 + 320 x 8 = 2624 among the identities.
void DupDatabase::markSlot(size_t slot) {
    keyPages_.mark(sizeof(DupFileHeader) + slot * sizeof(uint32_t), sizeof(uint32_t));
    if (!identities_.empty())
        identityPages_.mark(sizeof(DupIdentityHeader) + slot * sizeof(uint64_t), sizeof(uint64_t));
}

bool DupDatabase::save() {
    if (!open_) return true;
    // Has to precede the choice of pages and the digests, as the slots it clears are marked and
    // hashed too.
    rollBack();
    const bool ok = writeBack_ == DupWriteBack::changedPages ? saveChangedPages() : saveWhole();
    close();
    return ok;
}

bool DupDatabase::saveChangedPages() {
    if (keyPages_.count() == 0) return true;  // the files hold this database already
    // Beyond half the pages, the journal and the pages together write more than the whole files.
    if (2 * (keyPages_.count() + identityPages_.count()) > keyPages_.pageCount() + identityPages_.pageCount())
        return saveWhole();
    // A file that can be replaced but not written to would keep the journal from ever being completed.
    if (openForReadWriteError(path_) != 0 || (!identities_.empty() && openForReadWriteError(identityPath_) != 0))
        return saveWhole();
    // Identities of a whole save cut short before its keys: they never belonged to keys that were kept.
    if (!identities_.empty() && isRegularFile(pendingIdentityPath())) (void)deleteFileIfPresent(pendingIdentityPath());
    // checkAndAdd and rollBack move write positions without marking them, so the header pages are
    // added here.
    keyPages_.mark(0, sizeof(DupFileHeader));
    // The images hold spans into this header, so it has to live until the journal bytes are built.
    const DupIdentityHeader identityFileHeader = identityHeader();
    std::vector<DupFileImage> images{
        {DupFileKind::keys, std::as_bytes(std::span(&header_, 1)), std::as_bytes(std::span(table_)), &keyPages_}};
    if (!identities_.empty()) {
        // Any change to the keys changes the digest in this header, so it is always written along
        // with them.
        identityPages_.mark(0, sizeof(DupIdentityHeader));
        images.push_back({DupFileKind::identities, std::as_bytes(std::span(&identityFileHeader, 1)),
                          std::as_bytes(std::span(identities_)), &identityPages_});
    }
    std::vector<std::byte> journal;
    try {
        journal = dupJournalBytes(images);
    } catch (const std::bad_alloc&) {
        // No file has been changed by the pages yet, and a whole save writes straight from the
        // tables without needing this buffer.
        return saveWhole();
    }
    return writeBackDupPages(files_, journal);
}

// Without identities tolvo64.dup is left alone; its stored digest no longer fits once the keys
// have changed, so a later open that wants identities refuses it.
bool DupDatabase::saveWhole() {
    // The identities are written before the keys under a name of their own and take their name after them: where
    // a crash stops, the keys find theirs under one of the two names (open tries both).
    const bool identitiesWritten = !identityPath_.empty() && writePendingIdentities();
    AtomicFile out;
    const bool ok = out.open(path_) && out.write(&header_, sizeof(header_)) &&
                    out.write(table_.data(), table_.size() * sizeof(uint32_t)) && out.commit();
    // The result speaks for the keys only. If the rename fails the pending file stays, and the
    // next open can still find it there.
    if (identitiesWritten) {
        if (!ok)
            (void)deleteFileIfPresent(pendingIdentityPath());  // of keys that were not saved
        else if (const Status renamed = renameReplacing(pendingIdentityPath(), identityPath_); !renamed)
            cantWriteIdentities(identityPath_, renamed.errorNumber());
    }
    return ok;
}

// Swapping with an empty vector gives the memory back, which clear() would not do. header_, path_
// and failure_ are kept, so open can set the failure after closing and the caller can still ask
// for it.
void DupDatabase::close() {
    open_ = false;
    std::vector<uint32_t>().swap(table_);
    std::vector<uint64_t>().swap(identities_);
    std::vector<DupBucketIndex>().swap(index_);
    indexed_.fill(false);
    added_.fill(0);
    ringSize_ = 0;
    keyPages_.reset(0);
    identityPages_.reset(0);
}

void dupOpen(DupRun& state, const ConfigRecord& cfg, const std::string& systemDir) {
    // With detection off the database stays closed, and then dupCheck reports no duplicates and
    // dupSave succeeds at once.
    if (!(cfg.mailOptions & kMailDupeDetection)) return;
    state.ignoreMsgId = (cfg.mailOptions & kMailIgnoreMsgId) != 0;
    DupDatabase& database = state.database;
    if (database.open(resolveExisting(systemDir, kDupFileName), cfg.dupRecsK, dupIdentitiesFromEnvironment(),
                      dupWriteBackFromEnvironment()))
        return;
    if (database.failure() == DupDatabase::Failure::journal)
        fatalExit(kExitFileError, "Can't complete the duplicate database; it is tried again at the next start");
    // Memory is the only other reason for open to fail; a damaged or missing file gives an empty
    // database instead.
    fatalExit(kExitResources, "Can't allocate dupbuffer space");
}

bool dupCheck(DupRun& state, const MessageRecord& msg, uint32_t areaKey) {
    return dupCheck(state, msg, findControlLines(msg.text), areaKey);
}

bool dupCheck(DupRun& state, const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey) {
    if (!state.database.isOpen()) return false;
    // The entry brings the bucket and the identity along with the key, all from the same message,
    // area and MSGID choice.
    const DupEntry entry = dupEntry(msg, lines, areaKey, state.ignoreMsgId ? MsgIdKey::ignore : MsgIdKey::use);
    return state.database.checkAndAdd(entry.key.key, entry.key.bucket, entry.identity);
}

void dupSnapshot(DupRun& dupes) { dupes.database.snapshot(); }

std::vector<DupStoredKey> dupKeysSinceSnapshot(DupRun& dupes) { return dupes.database.keysSinceSnapshot(); }

bool dupSave(DupRun& dupes) {
    DupDatabase& database = dupes.database;
    if (!database.isOpen()) return true;
    // save closes the database even when it fails, so a second call returns true above and the
    // failure is logged once.
    if (database.save()) return true;
    logMessage("Can't write to dup file", LOG_ALWAYS);
    return false;
}
