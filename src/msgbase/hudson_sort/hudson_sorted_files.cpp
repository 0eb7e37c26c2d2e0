#include "msgbase/hudson_sort/hudson_sorted_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "msgbase/hudson/hudson_base.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

constexpr uint32_t kJournalMagic = 0x54525348;  // "HSRT"
constexpr std::string_view kNames[] = {kHudsonHeaderName, kHudsonIndexName, kHudsonToIndexName};

#pragma pack(push, 1)
struct SortJournal {
    uint32_t magic;
    char ext[4];  // the set the new files replace: "bbs" or "tlv"
};
#pragma pack(pop)
static_assert(sizeof(SortJournal) == 8);

std::string tempName(std::string_view name) { return std::string(name) + ".!!!"; }

std::string targetPath(const std::string& dir, std::string_view name, std::string_view ext) {
    return resolveExisting(dir, std::string(name) + "." + std::string(ext));
}

// Looked for first: every open of the base comes here, and nothing is there to remove almost always.
bool removeTemporaries(const std::string& dir) {
    bool ok = true;
    for (std::string_view name : kNames) {
        const std::string path = dir + tempName(name);
        if (fileSize(path) >= 0) ok = deleteFileIfPresent(path) && ok;
    }
    return ok;
}

// The renames the journal stands for; a file already renamed is simply not there any more.
bool renameAll(const std::string& dir, std::string_view ext) {
    for (std::string_view name : kNames) {
        const std::string from = dir + tempName(name);
        if (fileSize(from) < 0) continue;
        if (!renameReplacing(from, targetPath(dir, name, ext))) return false;
    }
    return syncDirectory(dir.empty() ? "." : dir).ok();
}

bool removeJournal(const std::string& dir) {
    return deleteFileIfPresent(dir + kHudsonSortJournalName) && syncDirectory(dir.empty() ? "." : dir);
}

}  // namespace

bool HudsonSortedFiles::fail(int error) {
    error_ = error != 0 ? error : EIO;
    for (File& f : file_) static_cast<void>(f.close());  // given up: the error says why
    return false;
}

bool HudsonSortedFiles::create(const HudsonBase& base, HudsonFiles files) {
    dir_ = hudsonDirectory(base);
    ext_ = hudsonFileName(base, kHudsonHeaderName, files).ends_with(".tlv") ? "tlv" : "bbs";
    if (!hudsonFinishSort(base)) return fail(errno);
    for (int f = 0; f < Count; ++f) {
        temp_[f] = dir_ + tempName(kNames[f]);
        target_[f] = targetPath(dir_, kNames[f], ext_);
        if (!file_[f].open(temp_[f], kOpenWrite | kOpenCreate | kOpenTruncate)) return fail(file_[f].error());
    }
    return true;
}

bool HudsonSortedFiles::append(std::span<const HudsonHeader> headers, std::span<const HudsonIndex> indexes,
                               std::span<const HudsonToIndex> toIndexes) {
    if (!file_[Header].writeFully(headers.data(), headers.size_bytes())) return fail(file_[Header].error());
    if (!file_[Index].writeFully(indexes.data(), indexes.size_bytes())) return fail(file_[Index].error());
    if (!file_[ToIndex].writeFully(toIndexes.data(), toIndexes.size_bytes())) return fail(file_[ToIndex].error());
    return true;
}

bool HudsonSortedFiles::install(int64_t headerBytes) {
    for (File& f : file_)
        if (!f.dataSync() || !f.close()) {
            const int error = f.error();
            (void)removeTemporaries(dir_);
            return fail(error);
        }
    if (fileSize(temp_[Header]) != headerBytes) {
        (void)removeTemporaries(dir_);
        return fail(EIO);
    }
    SortJournal journal{kJournalMagic, {}};
    std::memcpy(journal.ext, ext_.c_str(), 4);
    File record;
    if (!record.open(dir_ + kHudsonSortJournalName, kOpenWrite | kOpenCreate | kOpenTruncate) ||
        !record.writeFully(&journal, sizeof journal) || !record.dataSync() || !record.close() ||
        !syncDirectory(dir_.empty() ? "." : dir_)) {
        const int error = record.error() != 0 ? record.error() : errno;
        (void)deleteFileIfPresent(dir_ + kHudsonSortJournalName);
        (void)removeTemporaries(dir_);
        return fail(error);
    }
    // From here on the journal stands for the new files: a failure leaves it for the next open to finish.
    if (!renameAll(dir_, ext_) || !removeJournal(dir_)) return fail(errno);
    return true;
}

bool hudsonFinishSort(const HudsonBase& base) {
    const std::string dir = hudsonDirectory(base);
    const std::string journalPath = dir + kHudsonSortJournalName;
    SortJournal journal{};
    File record;
    if (record.open(journalPath, kOpenRead)) {
        const bool whole = record.readFullyAt(&journal, sizeof journal, 0) && journal.magic == kJournalMagic &&
                           (std::memcmp(journal.ext, "bbs", 4) == 0 || std::memcmp(journal.ext, "tlv", 4) == 0);
        static_cast<void>(record.close());  // read only
        // A journal is synced before the first rename: one that is not whole was cut short before any.
        if (whole) return renameAll(dir, std::string_view(journal.ext, 3)) && removeJournal(dir);
        if (!deleteFileIfPresent(journalPath)) return false;
    } else if (record.error() != ENOENT) {
        return false;
    }
    return removeTemporaries(dir);
}
