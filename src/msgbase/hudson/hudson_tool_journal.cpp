/*
 * Lets a tool's appends to the real Hudson files and the two scan lists be undone after a crash.
 * begin() encodes the commit point and the list lengths into a checksummed file that stays open
 * and locked in file_, which also serves as the active flag. end() removes it after a commit, and
 * rollBack() cuts the lists back before doing the same. hudsonUndoToolAppends, called by
 * hudsonOpenWrite before it opens any file, decodes a journal that nobody holds and cuts the files
 * and lists to it.
 */
#include "msgbase/hudson/hudson_tool_journal.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "common/text/printable_text.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/locks.h"

namespace {

#pragma pack(push, 1)
// The fixed front of the journal, 446 bytes. The two list paths follow without terminators, their
// lengths given by listPathBytes, and a 32-bit check value over everything before it ends the
// file.
struct ToolJournalHead {
    char magic[4];
    uint32_t headers;
    uint32_t indexes;
    uint32_t toIndexes;
    uint32_t texts;
    HudsonInfo info;
    int64_t listLength[2];
    uint16_t listPathBytes[2];
};
#pragma pack(pop)
// A journal is read by a later run than the one that wrote it, so this layout is a file format and
// must not shift unnoticed.
static_assert(sizeof(ToolJournalHead) == 4 + 16 + sizeof(HudsonInfo) + 16 + 4);
static_assert(offsetof(ToolJournalHead, info) == 20);

constexpr char kMagic[4] = {'T', 'H', 'J', '1'};
// begin() refuses a longer path, which keeps the length within its 16-bit field and lets decode
// reject any file above 446 + 2 * 4096 + 4 = 8642 bytes before reading it.
constexpr size_t kMaxListPath = 4096;
// The journal is written under this name and renamed once whole and locked, so that the real name never stands for
// a journal nobody holds yet.
constexpr std::string_view kWorkSuffix = ".new";

// A list without a positive size counts as 0, so undoing cuts a list first created during the
// appends to empty and does not delete it.
int64_t lengthOf(const std::string& path) {
    const int64_t size = fileSize(path);
    return size > 0 ? size : 0;
}

std::string encode(const HudsonCommitPoint& point, const HudsonListExtent (&lists)[2]) {
    ToolJournalHead head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.headers = point.headers;
    head.indexes = point.indexes;
    head.toIndexes = point.toIndexes;
    head.texts = point.texts;
    head.info = point.info;
    // The head is copied while its list fields are still zero; the loop then patches them into the
    // copy at their offsets. It uses memcpy because the packed fields are not aligned.
    std::string record(reinterpret_cast<const char*>(&head), sizeof head);
    for (int i = 0; i < 2; ++i) {
        std::memcpy(&record[offsetof(ToolJournalHead, listLength) + i * sizeof(int64_t)], &lists[i].length,
                    sizeof(int64_t));
        const uint16_t bytes = static_cast<uint16_t>(lists[i].path.size());
        std::memcpy(&record[offsetof(ToolJournalHead, listPathBytes) + i * sizeof(uint16_t)], &bytes, sizeof bytes);
    }
    for (const HudsonListExtent& list : lists) record += list.path;
    // The check value covers the head and both paths, so decode notices a change in either.
    const uint32_t crc = crc32Update(kCrc32Start, record);
    record.append(reinterpret_cast<const char*>(&crc), sizeof crc);
    return record;
}

struct ToolJournal {
    HudsonCommitPoint point;
    HudsonListExtent lists[2];
};

// None when the journal is short or not whole: a tool killed while writing it had not appended yet.
std::optional<ToolJournal> decode(File& file) {
    const int64_t size = file.size();
    if (size < static_cast<int64_t>(sizeof(ToolJournalHead) + sizeof(uint32_t)) ||
        size > static_cast<int64_t>(sizeof(ToolJournalHead) + 2 * kMaxListPath + sizeof(uint32_t)))
        return std::nullopt;
    std::string record(static_cast<size_t>(size), '\0');
    if (!file.readFullyAt(record.data(), record.size(), 0)) return std::nullopt;
    ToolJournalHead head;
    std::memcpy(&head, record.data(), sizeof head);
    uint32_t crc = 0;
    std::memcpy(&crc, record.data() + record.size() - sizeof crc, sizeof crc);
    const size_t paths = size_t{head.listPathBytes[0]} + head.listPathBytes[1];
    // The path lengths come from the file itself, so they must account for its exact size before
    // substr relies on them: paths of 20 and 19 bytes need 446 + 39 + 4 = 489 bytes.
    if (std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || sizeof head + paths + sizeof crc != record.size() ||
        crc32Update(kCrc32Start, std::string_view(record).substr(0, record.size() - sizeof crc)) != crc)
        return std::nullopt;
    ToolJournal journal;
    journal.point = {HudsonFiles::real, head.headers, head.indexes, head.toIndexes, head.texts, head.info};
    size_t at = sizeof head;
    for (int i = 0; i < 2; ++i) {
        journal.lists[i].path = record.substr(at, head.listPathBytes[i]);
        journal.lists[i].length = head.listLength[i];
        at += head.listPathBytes[i];
    }
    return journal;
}

// A list already at or under its length counts as done, so an undo that was cut short can be run
// again from the start.
bool cutListBack(const HudsonListExtent& list) {
    if (list.path.empty() || list.length < 0 || fileSize(list.path) <= list.length) return true;
    File file;
    return file.open(list.path, kOpenWrite) && file.truncate(list.length) && file.dataSync() && file.close();
}

bool cutListsBack(const HudsonListExtent (&lists)[2]) { return cutListBack(lists[0]) && cutListBack(lists[1]); }

// Files shorter than the journal says were rebuilt since (a maintenance that ignored it): cutting them to its
// point would take what is there now.
bool filesReach(const HudsonBase& base, const HudsonCommitPoint& point) {
    // Longer files pass, as they are the normal case after a killed append. A commit point of 100
    // headers needs at least 18700 bytes of headers.
    const auto reaches = [&](std::string_view name, uint32_t records, size_t recordSize) {
        return fileSize(hudsonFileName(base, name, HudsonFiles::real)) >=
               static_cast<int64_t>(records) * static_cast<int64_t>(recordSize);
    };
    return reaches(kHudsonHeaderName, point.headers, sizeof(HudsonHeader)) &&
           reaches(kHudsonIndexName, point.indexes, sizeof(HudsonIndex)) &&
           reaches(kHudsonToIndexName, point.toIndexes, sizeof(HudsonToIndex)) &&
           reaches(kHudsonTextName, point.texts, sizeof(HudsonTextRecord));
}

bool cantUndo(const std::string& path) {
    logPrintf(LOG_ALWAYS, "Can't undo the unfinished appends of %s: %s", printableText(path).c_str(),
              std::strerror(errno));
    return false;
}

}  // namespace

std::string hudsonToolJournalPath(const HudsonBase& base) {
    return hudsonDirectory(base) + std::string(kHudsonToolJournalName);
}

bool HudsonToolAppends::begin(const HudsonBase& base) {
    // A repeated call keeps the first journal, so the recorded point stays the one before the
    // first append.
    if (active()) return true;
    const HudsonCommitPoint point = hudsonCommittedPoint(base);
    const std::string listDir = hudsonListDirectory(base);
    const std::string_view names[2] = {kHudsonEchomailList, kHudsonNetmailList};
    for (int i = 0; i < 2; ++i) {
        lists_[i].path = resolveExisting(listDir, std::string(names[i]));
        lists_[i].length = lengthOf(lists_[i].path);
        if (lists_[i].path.size() > kMaxListPath) {
            errno = ENAMETOOLONG;
            return false;
        }
    }
    path_ = hudsonToolJournalPath(base);
    const std::string work = path_ + std::string(kWorkSuffix);
    const std::string record = encode(point, lists_);
    File file;
    if (!file.open(work, kOpenReadWrite | kOpenCreate | kOpenTruncate)) return false;
    if (lockWholeFile(file.fd()) == LockResult::Busy) {
        errno = EWOULDBLOCK;
        return false;
    }
    // The contents are synced before the rename, so the real name never stands for half-written
    // data after a power loss. The directory sync then makes the name itself last before anything
    // is appended.
    if (!file.writeFully(record.data(), record.size()) || !file.dataSync() || !renameReplacing(work, path_) ||
        !syncDirectoryOf(path_))
        return false;
    // Set only when every step has worked, so active() stays false after a failure.
    file_ = std::move(file);
    return true;
}

bool HudsonToolAppends::end() {
    if (!active()) return true;
    // Removed while still locked: a program waiting for the lock finds the name gone, not a journal to undo.
    const bool removed = deleteFileIfPresent(path_) && syncDirectoryOf(path_);
    // Closed even when the removal failed, so the lock does not outlive this call; either failure
    // is reported.
    const bool closed = file_.close();
    return removed && closed;
}

bool HudsonToolAppends::rollBack() {
    if (!active()) return true;
    // If a list cannot be cut, end() is not reached and the journal stays, still naming the
    // lengths to go back to.
    return cutListsBack(lists_) && end();
}

bool hudsonUndoToolAppends(const HudsonBase& base) {
    const std::string path = hudsonToolJournalPath(base);
    // Never renamed: nothing was appended under it. One its tool still holds is about to be.
    if (const std::string work = path + std::string(kWorkSuffix); isRegularFile(work)) {
        File left;
        if (left.open(work, kOpenRead | kOpenRegularOnly) && lockWholeFile(left.fd()) != LockResult::Busy)
            static_cast<void>(deleteFile(work));  // one that stays is removed by the next undo
    }
    // The identity is taken before the open and compared again under the lock. A tool may remove
    // its journal in between, and another may put a new one under the same name; the file locked
    // here would then not be the one the name stands for.
    const std::optional<FileIdentity> before = fileIdentity(path);
    if (!before) return true;
    File file;
    // ENOENT means the journal went away after the identity was read, which leaves nothing to
    // undo.
    if (!file.open(path, kOpenRead | kOpenRegularOnly)) return errno == ENOENT || cantUndo(path);
    if (lockWholeFile(file.fd()) == LockResult::Busy) return true;  // its tool is still at work
    const std::optional<FileIdentity> locked = fileIdentity(path);
    if (!locked || locked->inode != before->inode) return true;  // its tool finished meanwhile
    // A journal that does not decode leads to no cutting and is only removed below.
    if (const std::optional<ToolJournal> journal = decode(file)) {
        if (!filesReach(base, journal->point)) {
            logPrintf(LOG_ALWAYS, "%s is older than the message base files and is dropped",
                      printableText(path).c_str());
        } else {
            // The journal is deleted only after every cut has worked. On failure it stays for the
            // next attempt, and hudsonOpenWrite ends the program.
            if (!hudsonCutBack(base, journal->point) || !cutListsBack(journal->lists)) return cantUndo(path);
            logPrintf(LOG_ALWAYS, "Hudson base is at its last commit (%u messages)",
                      static_cast<unsigned>(journal->point.info.totalMsgs));
        }
    }
    if (!deleteFile(path) || !syncDirectoryOf(path)) return cantUndo(path);
    return true;
}
