/*
 * Appends the messages collected in the .tlv files to the real .bbs files, numbering them on from
 * the highest real number and pointing them at their text behind the existing text.
 * hudsonMergeShared settles leftovers of earlier runs, takes the msginfo lock and hands over to
 * mergeLocked. There the order matters: journal, text, headers with indexes, sync, and msginfo
 * last, so that new counts appear only after the data they count is on disk. Until then a failure
 * is undone by cutting the files back to their recorded sizes.
 */
#include "msgbase/hudson/hudson_merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/run/logging.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson/hudson_temporary.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "msgbase/hudson_sort/hudson_sorted_files.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

// This is 65535 * 256 + 255, so at most 65535 whole text records fit and the number of each still
// fits the 16 bits of startRec.
constexpr int64_t kMaxTextBytes = 16777215;
constexpr size_t kTextChunkBytes = kHudsonTextBuffer * sizeof(HudsonTextRecord);
constexpr uint32_t kJournalMagic = 0x4A524D48;  // "HMRJ"

void reach(HudsonBase& base, HudsonMergePoint point) {
    if (base.mergeHook()) base.mergeHook()(point);
}

// These values index Merge::real, both sizes arrays and the names in recoverInterruptedMerge, so
// all of them must keep the same order.
enum RealFile { Header, Index, ToIndex, Text, RealFileCount };

#pragma pack(push, 1)
// Written before the real files are touched: a merge cut short by a crash is undone (or, when msginfo.bbs
// already shows its result, finished) by the next one instead of being merged twice.
struct MergeJournal {
    uint32_t magic;
    // before and after are compared with msginfo.bbs to tell how far the merge got; sizes holds
    // the lengths to which the real files are cut back.
    HudsonInfo before;
    HudsonInfo after;
    int64_t sizes[RealFileCount];
};
#pragma pack(pop)

bool sameInfo(const HudsonInfo& a, const HudsonInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The added numbers count on from the real highest: a real base of 1 to 120 and a set of 1 to 5
// give 1 to 125. lowMsg changes only when it was 0, that is when the base had no lowest message
// yet.
HudsonInfo mergedInfo(HudsonInfo real, const HudsonInfo& added) {
    const uint16_t base = real.highMsg;
    if (real.lowMsg == 0 && added.highMsg != 0) real.lowMsg = static_cast<uint16_t>(base + added.lowMsg);
    real.highMsg = static_cast<uint16_t>(base + added.highMsg);
    real.totalMsgs = static_cast<uint16_t>(real.totalMsgs + added.totalMsgs);
    for (int b = 0; b < kHudsonBoards; ++b)
        real.activeMsgs[b] = static_cast<uint16_t>(real.activeMsgs[b] + added.activeMsgs[b]);
    return real;
}

// False when a file could not be removed; the next run removes what is left (hudsonRemoveMergedSet).
bool deleteTemporaryFiles(HudsonBase& base) {
    // The header file first: without it there is nothing to merge, whatever else is left.
    const std::string header = hudsonFileName(base, kHudsonHeaderName, HudsonFiles::temporaryWhenSharing);
    // Stopping here leaves the journal too, so as long as msginfo.bbs is unchanged the next run
    // sees a finished merge and does not add the set again.
    if (!deleteFileIfPresent(header)) return false;
    reach(base, HudsonMergePoint::TemporaryDeleted);
    return hudsonRemoveMergedSet(base);
}

// The open files and figures of one merge. sizes must be filled before cutBack or writeJournal
// uses it, because a size still at 0 would empty the real file.
struct Merge {
    explicit Merge(HudsonBase& hudson) : base(hudson) {}

    HudsonBase& base;
    File tempHeader;
    File tempText;
    File real[RealFileCount];
    int64_t sizes[RealFileCount] = {};
    HudsonInfo before{};
    HudsonInfo after{};

    // Stops at the first file that fails to open. The temporary header file must exist, while a
    // missing temporary text file or real file is created, so a set can also be merged into a new
    // base.
    bool openAll() {
        const unsigned rw = kOpenReadWrite | kOpenCreate;
        return tempHeader.open(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::temporaryWhenSharing), kOpenRead) &&
               tempText.open(hudsonFileName(base, kHudsonTextName, HudsonFiles::temporaryWhenSharing),
                             kOpenRead | kOpenCreate) &&
               real[Header].open(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real), rw) &&
               real[Index].open(hudsonFileName(base, kHudsonIndexName, HudsonFiles::real), rw) &&
               real[ToIndex].open(hudsonFileName(base, kHudsonToIndexName, HudsonFiles::real), rw) &&
               real[Text].open(hudsonFileName(base, kHudsonTextName, HudsonFiles::real), rw);
    }

    // A cut that fails leaves the tail beyond the old counts in msginfo.bbs, where no reader looks; the journal
    // lets the next merge undo it.
    void cutBack() {
        for (int f = 0; f < RealFileCount; ++f)
            if (real[f]) static_cast<void>(real[f].truncate(sizes[f]));
    }

    // Copies whole 256-byte records and drops a partial one at the end: 1000 bytes give 768. False
    // means a failed read or write, or another program asking for the base; the caller then cuts
    // the text file back.
    bool copyText(uint32_t firstRecord) {
        std::vector<char> chunk(kTextChunkBytes);
        const int64_t total = openFileSize(tempText) / 256 * 256;
        int64_t to = int64_t{firstRecord} * 256;
        for (int64_t from = 0; from < total; from += static_cast<int64_t>(kTextChunkBytes)) {
            reach(base, HudsonMergePoint::TextChunk);
            // Asked before each chunk, so a waiting program is held up by one chunk at most; the
            // set stays for the next run.
            if (hudsonUnlockRequested(base)) return false;
            const size_t n = static_cast<size_t>(std::min<int64_t>(total - from, kTextChunkBytes));
            if (!tempText.readFullyAt(chunk.data(), n, from) || !real[Text].writeFullyAt(chunk.data(), n, to))
                return false;
            to += static_cast<int64_t>(n);
        }
        return true;
    }

    // Shifts numbers and start records, then writes the headers with index entries built from
    // them. With numberBase 120 and textBase 300, message 2 at record 10 becomes message 122 at
    // record 310.
    bool copyHeaders(uint16_t numberBase, uint32_t textBase) {
        const uint32_t count = static_cast<uint32_t>(openFileSize(tempHeader) / int64_t{sizeof(HudsonHeader)});
        // The header count gives the write position in all three files, so that entry n of each
        // index keeps describing header n.
        const uint32_t first = static_cast<uint32_t>(sizes[Header] / int64_t{sizeof(HudsonHeader)});
        std::vector<HudsonHeader> headers(kHudsonHeaderBuffer);
        std::vector<HudsonIndex> indexes(kHudsonHeaderBuffer);
        std::vector<HudsonToIndex> toIndexes(kHudsonHeaderBuffer);
        for (uint32_t at = 0; at < count; at += kHudsonHeaderBuffer) {
            const uint32_t n = std::min<uint32_t>(kHudsonHeaderBuffer, count - at);
            // The literals 187, 3 and 36 are the record sizes of header, index and to-index, and
            // must stay equal to the sizeof values that give the lengths.
            if (!tempHeader.readFullyAt(headers.data(), n * sizeof(HudsonHeader), int64_t{at} * 187)) return false;
            for (uint32_t i = 0; i < n; ++i) {
                HudsonHeader& h = headers[i];
                // Added as int, so that the limit is tested before the number is narrowed to 16
                // bits.
                const int number = numberBase + h.msgNum;
                if (number > kHudsonMaxMsgNum) {
                    logMessage("Highest allowed message number has been reached", LOG_ALWAYS);
                    return false;
                }
                h.msgNum = static_cast<int16_t>(number);
                h.startRec = static_cast<uint16_t>(h.startRec + textBase);
                indexes[i] = HudsonIndex{h.msgNum, h.board};
                std::memcpy(toIndexes[i].whoTo, h.whoTo, sizeof h.whoTo);
            }
            reach(base, HudsonMergePoint::HeaderChunk);
            if (hudsonUnlockRequested(base)) return false;
            const int64_t to = int64_t{first} + at;
            if (!real[Header].writeFullyAt(headers.data(), n * sizeof(HudsonHeader), to * 187) ||
                !real[Index].writeFullyAt(indexes.data(), n * sizeof(HudsonIndex), to * 3) ||
                !real[ToIndex].writeFullyAt(toIndexes.data(), n * sizeof(HudsonToIndex), to * 36))
                return false;
        }
        return true;
    }

    // A failed sync counts as a failed copy, since msginfo.bbs must not count data that may not
    // have reached the disk.
    bool syncAll() {
        for (File& f : real)
            if (!f.dataSync()) return false;
        return true;
    }
};

// The sync and the close belong to success: the caller appends nothing to the real files until the
// journal is on disk. The truncating open replaces an older journal.
bool writeJournal(const Merge& m) {
    MergeJournal journal{kJournalMagic, m.before, m.after, {}};
    std::copy(std::begin(m.sizes), std::end(m.sizes), journal.sizes);
    File file;
    return file.open(hudsonMergeJournalPath(m.base), kOpenWrite | kOpenCreate | kOpenTruncate) &&
           file.writeFully(&journal, sizeof journal) && file.dataSync() && file.close();
}

// Uses the errno of the failed removal, so no other call may come between the two. It only logs,
// because the merge itself has already taken effect.
void logRemoveFailure(bool removed) {
    if (!removed)
        logPrintf(LOG_ALWAYS, "Can't remove the merged temporary message base files: %s", std::strerror(errno));
}

// None and Undone both lead on to a normal merge, Finished leaves only the clean-up, and Failed
// stops the run with the set kept.
enum class Recovery { None, Finished, Undone, Failed };

// A journal left by a merge that did not get to its end.
Recovery recoverInterruptedMerge(const HudsonBase& base, const HudsonInfo& current) {
    File file;
    if (!file.open(hudsonMergeJournalPath(base), kOpenRead)) return Recovery::None;
    MergeJournal journal{};
    const bool valid = file.readFullyAt(&journal, sizeof journal, 0) && journal.magic == kJournalMagic;
    static_cast<void>(file.close());  // read only
    // A journal cut short was still being written, at a time when nothing had yet been appended to
    // the real files, so there is nothing to undo.
    if (!valid) return Recovery::None;
    // msginfo.bbs is written last, so finding the new counts there means that the other files were
    // already complete.
    if (sameInfo(current, journal.after)) return Recovery::Finished;
    if (!sameInfo(current, journal.before)) return Recovery::None;  // others wrote since: nothing safe to undo
    const std::string_view names[RealFileCount] = {kHudsonHeaderName, kHudsonIndexName, kHudsonToIndexName,
                                                   kHudsonTextName};
    for (int f = 0; f < RealFileCount; ++f) {
        const std::string path = hudsonFileName(base, names[f], HudsonFiles::real);
        // Only a file that has grown is cut; truncating a shorter one to the recorded size would
        // lengthen it.
        if (fileSize(path) <= journal.sizes[f]) continue;
        File real;
        if (!real.open(path, kOpenWrite) || !real.truncate(journal.sizes[f])) return Recovery::Failed;
    }
    return Recovery::Undone;
}

// Needs the msginfo lock and the file opened by hudsonLockInfo; the caller releases both whatever
// the result.
int mergeLocked(HudsonBase& base) {
    File& infoFile = hudsonInfoFile(base);
    Merge m(base);
    m.before = readHudsonInfo(infoFile);
    switch (recoverInterruptedMerge(base, m.before)) {
        case Recovery::Finished: logRemoveFailure(deleteTemporaryFiles(base)); return 0;
        case Recovery::Failed: return 1;
        default: break;
    }
    if (hudsonTrimTemporary(base) != 0 || !m.openAll()) return 1;
    // Taken after the recovery has removed an old tail, so these are the lengths to return to if
    // this merge fails.
    for (int f = 0; f < RealFileCount; ++f) m.sizes[f] = openFileSize(m.real[f]);
    const int64_t tempTextBytes = openFileSize(m.tempText);
    if (tempTextBytes + m.sizes[Text] > kMaxTextBytes) {
        logMessage("Maximum message base size has been reached (text size)", LOG_ALWAYS);
        logPrintf(LOG_ALWAYS, "- new txt size: %lu, orig txt size: %lu", static_cast<unsigned long>(tempTextBytes),
                  static_cast<unsigned long>(m.sizes[Text]));
        return 1;
    }
    m.after =
        mergedInfo(m.before, readHudsonInfo(hudsonFileName(base, kHudsonInfoName, HudsonFiles::temporaryWhenSharing)));
    if (!writeJournal(m)) return 1;
    const uint32_t textBase = static_cast<uint32_t>(m.sizes[Text] / 256);
    // The text goes first, while no header points at it yet, so a stop here needs only this one
    // file cut back.
    if (!m.copyText(textBase)) {
        static_cast<void>(m.real[Text].truncate(m.sizes[Text]));  // as cutBack
        return 1;
    }
    if (!m.copyHeaders(m.before.highMsg, textBase) || !m.syncAll()) {
        m.cutBack();
        return 1;
    }
    // Up to here the old counts hide whatever was appended; this write makes the new messages part
    // of the base.
    if (!writeHudsonInfo(infoFile, m.after) || !infoFile.dataSync()) {
        // msginfo.bbs may hold the new counts: the files are cut back only once it holds the old ones again, else
        // the next merge finishes or undoes this one from its journal.
        if (writeHudsonInfo(infoFile, m.before) && infoFile.dataSync()) m.cutBack();
        return 1;
    }
    reach(base, HudsonMergePoint::InfoWritten);
    // Synced by syncAll before msginfo.bbs took the new counts; the temporaries were only read.
    for (File& f : m.real) static_cast<void>(f.close());
    static_cast<void>(m.tempHeader.close());
    static_cast<void>(m.tempText.close());
    logRemoveFailure(deleteTemporaryFiles(base));
    return 0;
}

}  // namespace

void setHudsonMergeHook(HudsonBase& base, std::function<void(HudsonMergePoint)> hook) {
    base.mergeHook() = std::move(hook);
}

int hudsonMergeShared(HudsonBase& base) {
    // Both run before the sharing test, so their leftovers are settled with sharing off as well.
    if (!hudsonSettleMaintenance(hudsonDirectory(base)) || !hudsonFinishSort(base)) {
        logMessage("Can't update the message base files", LOG_ALWAYS);
        return 1;
    }
    if (base.sharing() == BaseSharing::off) return 0;
    if (!findExisting(hudsonDirectory(base), std::string(kHudsonHeaderName) + ".tlv")) {
        logRemoveFailure(hudsonRemoveMergedSet(base));  // left by a merge that had finished all but its clean-up
        return 0;
    }
    logMessage("Updating actual message base files...", LOG_MSGBASE);
    std::fputs("\n", stdout);
    // A failure has been logged there and leaves nothing to release; after success each path must
    // reach hudsonUnlockInfo.
    if (hudsonLockInfo(base) != 0) return 1;
    // A tool may have been killed appending since this run opened its set: its tail goes before the set is put behind.
    const int result = hudsonUndoToolAppends(base) ? mergeLocked(base) : 1;
    if (result != 0) {
        logMessage("Can't update the message base files", LOG_ALWAYS);
        std::fputs("\n", stdout);
    }
    hudsonUnlockInfo(base);
    return result;
}
