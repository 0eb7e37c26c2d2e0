/*
 * Gives the headers from record first_ on a new order and new numbers, and relinks reply chains,
 * working from a small table in memory. run() scans the header file into entries_, sorts order_,
 * links in that order into threads_, and then either writes a complete new set of header and index
 * files or patches the links into the present header file. The sequence matters: reply links hold
 * message numbers, so they are built after order() has given out the final ones. Without a sort,
 * order_ stays the identity, and that lets the link-only path use positions as record numbers.
 */
#include "msgbase/hudson_sort/hudson_sort.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson_sort/hudson_reply_links.h"
#include "msgbase/hudson_sort/hudson_sorted_files.h"
#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/file_ops.h"

namespace {

// Bounds the buffers to this many records, whatever the size of the base.
constexpr size_t kChunk = 248;
// A base with more headers than this is refused before the tables are allocated; exactly 65535
// still passes.
constexpr uint32_t kMaxHeaders = 65535;

// Flushed at once because progress texts such as "Scanning messages... " have no newline, and a
// buffered stdout could hold them back until the work is over.
void print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// sorting is a printf format that gets one int, so both sets must keep exactly one %d in it.
// noSpace and sorted go to the log instead of the screen and carry no newline.
struct Texts {
    const char* noSpace;
    const char* nothing;
    const char* sorting;
    const char* sorted;
};
constexpr Texts kTosserTexts{"Not enough free diskspace to sort new messages",
                             "There are no new messages to sort and/or link.\n", "Sorting %d new messages... ",
                             "New messages have been sorted"};
constexpr Texts kToolsTexts{"Not enough free diskspace to sort messages", "There are no messages to sort.\n",
                            "Sorting %d messages... ", "Messages have been sorted"};

// One header as the sort and the linking see it.
struct Entry {
    uint8_t board = 0;
    bool deleted = false;
    // Stays 0 for deleted headers; linking leaves those out by the deleted flag, not by this
    // value.
    uint32_t subjectKey = 0;
    // 0 for a deleted header, for a bad date, and when the run only links.
    uint32_t date = 0;
    // As in the file until order() replaces it for the sorted part; linking and writing take the
    // final number from here.
    int16_t number = 0;
};

// The stamp's time wins if the header has one; otherwise the date and time fields are converted,
// with seconds 0. A date that does not parse or fit is logged and counts as 0, so the message
// sorts before the dated ones it is compared with.
uint32_t headerDate(const HudsonHeader& h) {
    if (const auto stamp = hudsonStamp(h)) return stamp->messageTime;
    const auto date = parseHudsonDate(h.postTime, h.postDate);
    // Worked out in 64 bits, so that -1 can stand for "no date" and a result above 4294967295 is
    // caught before the cast.
    const int64_t t = date ? dateToTime(date->year, date->month, date->day, date->hour, date->minute, 0) : -1;
    if (t < 0 || t > std::numeric_limits<uint32_t>::max()) {
        print("\n");
        logPrintf(LOG_MSGBASE, "Bad date in message base: message #%u in board #%u", unsigned(uint16_t(h.msgNum)),
                  unsigned(h.board));
        return 0;
    }
    return static_cast<uint32_t>(t);
}

class Sort {
public:
    // The option bits are copied here, so a later change to the configuration does not affect this
    // run. texts_ refers to one of two constants that live as long as the program.
    Sort(HudsonBase& base, uint32_t first, HudsonSortLock lock, HudsonSortCaller caller)
        : base_(base),
          first_(first),
          lock_(lock),
          caller_(caller),
          texts_(caller == HudsonSortCaller::tools ? kToolsTexts : kTosserTexts) {
        const uint16_t mb = base.config().mbOptions;
        sort_ = (mb & kMbSortNewMessages) != 0;
        useSubject_ = (mb & kMbSortUseSubject) != 0;
        link_ = (mb & kMbUpdateReplyChains) != 0;
        const uint16_t mtAware = caller == HudsonSortCaller::tools ? kGenTolkitMtAware : kGenTolvoMtAware;
        yield_ = (base.config().genOptions & mtAware) != 0;
    }

    HudsonSortOutcome run() {
        headerPath_ = hudsonFileName(base_, kHudsonHeaderName, HudsonFiles::temporaryWhenSharing);
        File headers;
        // hudsonFinishSort goes first because it may still rename new files over the present ones;
        // a header file opened earlier could be the one being replaced.
        if (!hudsonFinishSort(base_) || !headers.open(headerPath_, kOpenRead)) {
            logPrintf(LOG_ALWAYS, "Can't open %s for update", headerPath_.c_str());
            return HudsonSortOutcome::failed;
        }
        // Kept for install(), which compares the length of the new header file with it.
        headerBytes_ = headers.size();
        // The three files are written anew beside the old ones.
        if (sort_ && diskFree(hudsonDirectory(base_).empty() ? "." : hudsonDirectory(base_)) <
                         static_cast<uint64_t>(headerBytes_) / sizeof(HudsonHeader) *
                             (sizeof(HudsonHeader) + sizeof(HudsonIndex) + sizeof(HudsonToIndex))) {
            logMessage(texts_.noSpace, LOG_ALWAYS);
            // Only the sort needs room for a second set of files. Links are patched in place, so
            // with linking on the run continues without sorting.
            if (!link_) return HudsonSortOutcome::failed;
            sort_ = false;
        }
        const uint64_t n = static_cast<uint64_t>(headerBytes_) / sizeof(HudsonHeader);
        // first_ is the count of records to leave in place: with 10 headers, first_ 10 leaves
        // nothing to do, while first_ 9 leaves the last record.
        if (n <= first_) {
            print(texts_.nothing);
            return HudsonSortOutcome::nothingToDo;
        }
        // Past this line at least one of the two is set, so writeLinks() is reached only with
        // linking on and threads_ filled.
        if (!sort_ && !link_) return HudsonSortOutcome::nothingToDo;
        if (n > kMaxHeaders || !allocate(static_cast<size_t>(n))) {
            logMessage("Not enough memory to sort the Hudson message base", LOG_ALWAYS);
            return HudsonSortOutcome::failed;
        }
        print("Scanning messages... ");
        if (!scan(headers)) {
            logPrintf(LOG_ALWAYS, "Can't open %s for update", headerPath_.c_str());
            return HudsonSortOutcome::failed;
        }
        if (sort_) order();
        if (link_) {
            print("Updating reply-chains in memory... ");
            linkInOrder();
        }
        return sort_ ? writeSorted(headers) : writeLinks();
    }

private:
    // Gets the tables before the scan, so that running out of memory here shows while the files
    // are untouched.
    bool allocate(size_t n) {
        try {
            entries_.resize(n);
            order_.resize(n);
            if (link_) threads_.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(i);
        return true;
    }

    // Entry k describes record k of the file; order_ depends on that. The last chunk may be short:
    // 500 headers are read as 248, 248 and 4.
    bool scan(File& file) {
        std::vector<HudsonHeader> chunk(kChunk);
        for (size_t at = 0; at < entries_.size(); at += kChunk) {
            const size_t count = std::min(kChunk, entries_.size() - at);
            if (!file.readFullyAt(chunk.data(), count * sizeof(HudsonHeader),
                                  static_cast<int64_t>(at * sizeof(HudsonHeader))))
                return false;
            for (size_t i = 0; i < count; ++i) {
                if (yield_) yieldProcessor();
                const HudsonHeader& h = chunk[i];
                Entry& e = entries_[at + i];
                e.board = h.board;
                e.number = h.msgNum;
                e.deleted = (h.msgAttr & kHudsonDeleted) != 0;
                // No live message of the same board compares below these zeros, so deleted headers
                // move to the front of their board.
                if (e.deleted) continue;  // deleted headers keep key and date 0
                e.subjectKey = hudsonSubjectKey(h);
                if (sort_) e.date = headerDate(h);
            }
        }
        return true;
    }

    // The records behind the first one by board, then subject key (with "Use subject"), then date; ties keep
    // their arrival order. The new ones are numbered on from the message before them.
    void order() {
        std::printf(texts_.sorting, static_cast<int>(entries_.size() - first_));
        std::fflush(stdout);
        // Board 2 with dates 50 and 10 and board 1 with date 90 come out as 1/90, 2/10, 2/50.
        // Equal entries must give false both ways, as stable_sort requires.
        const auto before = [this](uint32_t a, uint32_t b) {
            const Entry& x = entries_[a];
            const Entry& y = entries_[b];
            if (x.board != y.board) return x.board < y.board;
            if (useSubject_ && x.subjectKey != y.subjectKey) return x.subjectKey < y.subjectKey;
            return x.date < y.date;
        };
        std::stable_sort(order_.begin() + first_, order_.end(), before);
        // Counted in 32 bits because the 16-bit field could wrap. If the record before first_ has
        // number 41, three new ones get 42 to 44 and next ends at 45, so next - 1 is the last
        // number given out. Deleted headers use up a number too.
        int32_t next = first_ == 0 ? 1 : int32_t{entries_[first_ - 1].number} + 1;
        for (size_t i = first_; i < order_.size(); ++i) entries_[order_[i]].number = static_cast<int16_t>(next++);
        overflow_ = next - 1 > kHudsonMaxMsgNum;
    }

    // Covers the records before first_ as well, since a new message may answer an old one.
    // threads_[i] belongs to the message at new position i, not to record i of the old file.
    void linkInOrder() {
        for (size_t i = 0; i < order_.size(); ++i) {
            const Entry& e = entries_[order_[i]];
            threads_[i] = {e.number, e.board, e.deleted, e.subjectKey};
        }
        linkHudsonThreads(threads_);
    }

    // position counts in the new order. writeLinks() may pass a file position because nothing was
    // moved there.
    void applyLinks(HudsonHeader& h, size_t position) const {
        if (!link_) return;
        h.prevReply = threads_[position].prevReply;
        h.nextReply = threads_[position].nextReply;
    }

    // The conditions run left to right and stop at the first failure: a number overflow creates no
    // file, and the new files do not replace the old ones before install().
    HudsonSortOutcome writeSorted(File& headers) {
        print("Writing msghdr.bbs and index files... ");
        HudsonSortedFiles out;
        if (overflow_ || !out.create(base_, HudsonFiles::temporaryWhenSharing) || !writeAll(headers, out) ||
            !out.install(headerBytes_)) {
            print("\n");
            logMessage("Can't create sorted/linked message files", LOG_ALWAYS);
            return HudsonSortOutcome::failed;
        }
        print("\n");
        widenInfoRange();
        logMessage(texts_.sorted, LOG_MSGBASE);
        if (link_) logMessage("Reply chains have been updated", LOG_MSGBASE);
        return HudsonSortOutcome::done;
    }

    // Renumbering may start below LowMsg (Sort /A numbers from 1); msginfo's range is widened to the new numbers,
    // never narrowed, so that readers scanning from LowMsg see every message and no number is given out twice.
    void widenInfoRange() const {
        uint32_t low = 0, high = 0;
        for (const Entry& e : entries_) {
            const auto number = static_cast<uint16_t>(e.number);
            // 0 means "none yet" in low, so a message numbered 0 must stay out of the range.
            if (e.deleted || number == 0) continue;
            if (low == 0 || number < low) low = number;
            if (number > high) high = number;
        }
        if (low == 0) return;
        File file;
        if (!file.open(hudsonFileName(base_, kHudsonInfoName, HudsonFiles::temporaryWhenSharing), kOpenReadWrite))
            return;
        HudsonInfo info = readHudsonInfo(file);
        const HudsonInfo before = info;
        // With live numbers 1 to 30 and a stored range of 20 to 50, lowMsg becomes 1 and highMsg
        // stays 50.
        if (info.lowMsg == 0 || low < info.lowMsg) info.lowMsg = static_cast<uint16_t>(low);
        if (high > info.highMsg) info.highMsg = static_cast<uint16_t>(high);
        // A failed write is logged but does not change the outcome, because the sorted files are
        // already in place.
        if ((info.lowMsg != before.lowMsg || info.highMsg != before.highMsg) &&
            !(writeHudsonInfo(file, info) && file.dataSync()))
            logPrintf(LOG_ALWAYS, "Can't write %s",
                      hudsonFileName(base_, kHudsonInfoName, HudsonFiles::temporaryWhenSharing).c_str());
    }

    // Record i of the header file and of both index files must describe the same message, so the
    // three buffers grow, are appended and are emptied together.
    bool writeAll(File& headers, HudsonSortedFiles& out) {
        std::vector<HudsonHeader> chunk;
        std::vector<HudsonIndex> index;
        std::vector<HudsonToIndex> toIndex;
        chunk.reserve(kChunk);
        for (size_t i = 0; i < order_.size(); ++i) {
            HudsonHeader h{};
            // The new records are fetched one by one in their new order.
            if (!headers.readFullyAt(&h, sizeof h, static_cast<int64_t>(order_[i] * sizeof(HudsonHeader))))
                return false;
            h.msgNum = entries_[order_[i]].number;
            applyLinks(h, i);
            HudsonIndex ix{h.msgNum, h.board};
            HudsonToIndex to{};
            if (h.msgAttr & kHudsonDeleted) {
                // The deleted header itself keeps its number; msgidx holds -1 in its place.
                ix.msgNum = -1;
                setDeletedToIndex(to);
            } else if (h.msgAttr & kHudsonReceived) {
                setHudsonText(to.whoTo, "* Received *");
            } else {
                std::copy(std::begin(h.whoTo), std::end(h.whoTo), to.whoTo);
            }
            chunk.push_back(h);
            index.push_back(ix);
            toIndex.push_back(to);
            // The second condition writes the short rest: 250 records go out as 248 and 2.
            if (chunk.size() == kChunk || i + 1 == order_.size()) {
                if (!out.append(chunk, index, toIndex)) return false;
                chunk.clear();
                index.clear();
                toIndex.clear();
            }
        }
        return true;
    }

    // Only the links change, written back in place, 248 headers at a time, each chunk read again under the lock so
    // that what others changed since the scan stays.
    HudsonSortOutcome writeLinks() {
        print("Updating msghdr.bbs...");
        File out;
        File in;
        if (!out.open(headerPath_, kOpenWrite) || !in.open(headerPath_, kOpenRead))
            fatalExit(kExitFileError, "Can't create purged/packed message files");
        // The tools caller goes on without the lock even when it passes take.
        const bool locking = lock_ == HudsonSortLock::take && caller_ == HudsonSortCaller::tosser;
        if (locking) {
            base_.setSharing(BaseSharing::on);
            if (hudsonLockInfo(base_) != 0) {
                print("\n");
                return HudsonSortOutcome::failed;
            }
        }
        bool ok = true;
        std::vector<HudsonHeader> chunk(kChunk);
        for (size_t at = 0; at < threads_.size() && ok; at += kChunk) {
            // Checked between chunks, so a stop leaves whole headers behind; chunks already
            // written keep their new links.
            if (locking && hudsonUnlockRequested(base_)) break;
            const size_t count = std::min(kChunk, threads_.size() - at);
            const auto offset = static_cast<int64_t>(at * sizeof(HudsonHeader));
            ok = in.readFullyAt(chunk.data(), count * sizeof(HudsonHeader), offset);
            // ok guards both steps, so a chunk that could not be read in full is not written back.
            for (size_t i = 0; ok && i < count; ++i) applyLinks(chunk[i], at + i);
            ok = ok && out.writeFullyAt(chunk.data(), count * sizeof(HudsonHeader), offset);
        }
        // Synced and closed before the lock is released, so that whoever takes it next meets the
        // written links.
        ok = ok && out.dataSync() && out.close();
        if (locking) hudsonUnlockInfo(base_);
        print("\n");
        if (!ok) {
            logMessage("Can't create purged/packed message files", LOG_ALWAYS);
            return HudsonSortOutcome::failed;
        }
        logMessage("Reply chains have been updated", LOG_MSGBASE);
        return HudsonSortOutcome::done;
    }

    HudsonBase& base_;
    const uint32_t first_;
    const HudsonSortLock lock_;
    const HudsonSortCaller caller_;
    const Texts& texts_;
    // run() clears this when the disk is too full, which turns the run into a link-only one.
    bool sort_ = false;
    bool useSubject_ = false;
    bool link_ = false;
    bool yield_ = false;
    bool overflow_ = false;
    std::string headerPath_;
    int64_t headerBytes_ = 0;
    std::vector<Entry> entries_;
    // order_[i] is the old record number of the message at new position i; below first_ it equals
    // i.
    std::vector<uint32_t> order_;
    std::vector<HudsonThreadEntry> threads_;
};

}  // namespace

HudsonSortOutcome sortAndLinkHudson(HudsonBase& base, uint32_t first, HudsonSortLock lock, HudsonSortCaller caller) {
    return Sort(base, first, lock, caller).run();
}
