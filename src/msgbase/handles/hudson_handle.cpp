/*
 * Shows one board of a Hudson message base as a MessageBase whose messages are addressed by
 * number. A handle works in one of three ways: on a read-only view, on a writer that a command
 * already has open, or on a writer it opened itself, in which case it also keeps the lock and a
 * journal of its appends. Numbers are turned into record positions through an index built when
 * first needed; appends, marks and commits drop it so that the next lookup reads the current
 * state. The header, index and to-index files run in parallel, so one record position serves all
 * three. An owner's appends last only once commit has run, since close cuts off the rest.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/message/message_record.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/netmail_board.h"
#include "msgbase/handles/base_handles.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "msgbase/jam/jam_write.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

// Whether the handle opened the writer itself (a tool) or works on the one a command keeps open (toss, Scan).
enum class WriterUse { borrowed, owned };

// record is the zero-based position in msgidx.bbs, and the same position holds the message's
// header and its to-index entry.
struct BoardEntry {
    uint16_t number = 0;
    uint32_t record = 0;
};

// One board of the Hudson base. Its numbers are the message numbers of msgidx.bbs; reading and marking go by the
// record they are found at. An owning handle holds the msginfo.bbs lock from open to close, so that no other program
// changes the base under its view of it.
class HudsonHandle final : public MessageBase {
public:
    // Expects the writer, or the view in its place, to be open already: openHudsonHandle does
    // that, and open_ starts out true. previousLock is the lock setting to put back when an owner
    // closes.
    HudsonHandle(BaseLocation location, HudsonBase& hudson, WriterUse use, HudsonInfoLock previousLock,
                 std::unique_ptr<HudsonReadOnlyFiles> view = {})
        : location_(std::move(location)),
          hudson_(hudson),
          use_(use),
          previousLock_(previousLock),
          view_(std::move(view)) {}
    // The result is dropped here, so a caller that needs to know whether uncommitted appends were
    // really removed has to call close itself.
    ~HudsonHandle() override { static_cast<void>(HudsonHandle::close()); }

    BaseKind kind() const override { return BaseKind::hudson; }
    const BaseLocation& location() const override { return location_; }

    BaseStatus count(uint32_t& messages, uint32_t& highest) override {
        messages = highest = 0;
        if (BaseStatus status = loadIndex(); !status.ok()) return status;
        // The count comes from the working counters and so includes appends not yet committed; the
        // highest number comes from the index and stays 0 for an empty board.
        HudsonInfo info = hudsonWorkingInfo(hudson_);
        messages = hudsonBoardCount(info, location_.board);
        if (!index_->empty()) highest = index_->back().number;
        return BaseStatus::success();
    }

    BaseStatus next(uint32_t after, uint32_t& found) override {
        found = 0;
        if (BaseStatus status = loadIndex(); !status.ok()) return status;
        // Finds the first number above after, which need not exist itself. With messages 3, 7 and
        // 9, after 0 gives 3, after 4 gives 7, and after 9 leaves found at 0, meaning no more.
        const auto at = std::upper_bound(index_->begin(), index_->end(), after,
                                         [](uint32_t value, const BoardEntry& entry) { return value < entry.number; });
        if (at != index_->end()) found = at->number;
        return BaseStatus::success();
    }

    BaseStatus read(uint32_t number, ReadPart part, MessageRecord& message) override {
        message.clear();
        uint32_t record = 0;
        if (BaseStatus status = recordOf(number, record); !status.ok()) return status;
        // A record at or past headerRecords is still in the writer's buffers, so it is flushed to
        // the files before it is read from there.
        if (record >= writer().headerRecords && hudsonFlush(hudson_) != 0)
            return failure(BaseStatusCode::ioError, errno);
        HudsonHeader header{};
        const int board = hudsonReadRecord(hudson_, record, message, readMode(part), &header);
        if (board == 0) return failure(BaseStatusCode::ioError);
        // A negative result covers several causes. Unless the header is marked deleted, a text
        // whose whole records exceed the buffer less its reserve is reported as too big; anything
        // else counts as not found.
        if (board < 0) {
            const bool tooBig =
                !(header.msgAttr & kHudsonDeleted) &&
                size_t{header.numRecs} * sizeof(HudsonTextRecord) > message.textCapacity() - kTextReserveBytes;
            return failure(tooBig ? BaseStatusCode::tooBig : BaseStatusCode::notFound);
        }
        // The index led to this record, but the header decides which board the message belongs to.
        if (board != location_.board) return failure(BaseStatusCode::notFound);
        if (header.msgAttr & kHudsonLocal) {
            message.attribute |= kAttrLocal;
            // A local message that has neither unmoved flag left has already been exported, so it
            // is shown as sent; with one of them still set it is only local.
            if (!(header.msgAttr & (kHudsonUnmovedEchomail | kHudsonUnmovedNetmail))) message.attribute |= kAttrSent;
        }
        // A header read goes through the same full read as ReadPart::whole, and the text is
        // dropped afterwards. It can therefore fail with tooBig as well.
        if (part == ReadPart::header) message.text.clear();
        return BaseStatus::success();
    }

    BaseStatus append(MessageRecord& message, MessageSource source, uint32_t& number) override {
        number = 0;
        if (view_) return failure(BaseStatusCode::unsupported);
        if (!open_) return failure(BaseStatusCode::cannotOpen);
        // Dropped before anything is written, so that even a failed append leaves no outdated
        // index behind.
        index_.reset();
        // A tool's appends go to the real files: the journal comes first, so that a kill leaves the base as it was.
        if (use_ == WriterUse::owned && !appends_.begin(hudson_)) return failure(BaseStatusCode::ioError, errno);
        const int written = hudsonWriteMessage(hudson_, message, location_.board, SeenByPath::keep);
        if (written == kHudsonFull) return BaseStatus::failure(BaseStatusCode::full, hudsonFailedPath(hudson_), EFBIG);
        if (written != 0) return failure(BaseStatusCode::ioError, errno);
        // The message just written has the highest number of the base, so the working highMsg is
        // its number.
        number = hudsonWorkingInfo(hudson_).highMsg;
        // hudsonMarkLastLocal gives the record of the message just written, and that record, not
        // the message number, goes into the list for the Scan.
        if (source == MessageSource::local && !listForScan(hudsonMarkLastLocal(hudson_)))
            return failure(BaseStatusCode::ioError, errno);
        return BaseStatus::success();
    }

    BaseStatus mark(uint32_t number, MessageMark mark, const MessageRecord* exported) override {
        if (view_) return failure(BaseStatusCode::unsupported);
        if (BaseStatus status = commitPendingOfOwner(); !status.ok()) return status;
        uint32_t record = 0;
        // Undeleting needs its own search, because a deleted message's index entry no longer holds
        // its number.
        BaseStatus found = mark == MessageMark::undeleted ? deletedRecordOf(number, record) : recordOf(number, record);
        if (!found.ok()) return found;
        // The record position is known by now, and the mark is about to change what the index was
        // built from.
        index_.reset();
        return mark == MessageMark::sent ? markSent(record, exported)
                                         : setDeleted(record, mark == MessageMark::deleted);
    }

    BaseStatus lock() override {
        if (use_ == WriterUse::owned || view_) return BaseStatus::success();  // held since open, or nothing to guard
        return hudsonLockInfo(hudson_) == 0 ? BaseStatus::success() : failure(BaseStatusCode::locked);
    }

    BaseStatus unlock() override {
        // The counterpart of lock: only a handle on a borrowed writer took the lock there. An
        // owner keeps it until close.
        if (use_ == WriterUse::borrowed && !view_) hudsonUnlockInfo(hudson_);
        return BaseStatus::success();
    }

    BaseStatus commit() override {
        if (view_) return failure(BaseStatusCode::unsupported);
        if (!open_) return failure(BaseStatusCode::cannotOpen);
        index_.reset();
        if (hudsonCommit(hudson_, writer().files) != 0) return failure(BaseStatusCode::ioError, errno);
        // Only an owner's append starts the journal, so a borrowed writer, or an owner that
        // appended nothing, is finished here.
        if (!appends_.active()) return BaseStatus::success();
        // Without syncs the commit leaves msginfo to the close; the journal may only go once it is written.
        HudsonWriterState& w = writer();
        const bool infoLeft = (hudson_.config().mbOptions & kMbQuickToss) != 0;
        // The order matters: once the journal has ended, nothing would cut the appended records
        // again, so msginfo.bbs must already count them.
        if ((infoLeft && !writeHudsonInfo(w.info, w.committed)) || !appends_.end())
            return failure(BaseStatusCode::ioError, errno);
        return BaseStatus::success();
    }

    BaseStatus close() override {
        index_.reset();
        view_.reset();  // the writer's own state comes back
        // A borrowed writer stays open for the command that owns it. For an owner, open_ makes a
        // second call, such as the one from the destructor, do nothing.
        if (!open_ || use_ == WriterUse::borrowed) return BaseStatus::success();
        open_ = false;
        const bool cut = hudsonCloseWrite(hudson_, HudsonFiles::real);  // cuts off what is not committed
        // Where the cut failed the journal stays for the next writer to cut.
        const bool rolledBack = cut && appends_.rollBack();
        // Released only after the cut and the roll-back, so that another program does not get at
        // the base while uncommitted records are being removed.
        hudsonUnlockInfo(hudson_);
        hudson_.setInfoLock(previousLock_);
        return rolledBack ? BaseStatus::success() : failure(BaseStatusCode::ioError, errno);
    }

private:
    static int readMode(ReadPart part) {
        switch (part) {
            case ReadPart::header:
            case ReadPart::whole: break;
            case ReadPart::echomail: return kHudsonReadAny;
            case ReadPart::outgoing: return kHudsonReadOutgoing;
        }
        // Reached for header and whole, which both want the message as it is stored.
        return kHudsonReadStored;
    }

    BaseStatus failure(BaseStatusCode code, int error = 0) const {
        return BaseStatus::failure(code, hudsonDirectory(hudson_), error);
    }

    HudsonWriterState& writer() { return hudson_.writer(); }

    // The board's entries of msgidx, in number order, with what is still buffered.
    BaseStatus loadIndex() {
        if (index_) return BaseStatus::success();
        if (!open_) return failure(BaseStatusCode::cannotOpen);
        HudsonWriterState& w = writer();
        // The records on disk come first and the buffered ones after them, which is the order they
        // will have in the file, so the place in this vector is the record number. With 100 on
        // disk and 2 buffered, the buffered ones are records 100 and 101.
        std::vector<HudsonIndex> all(w.indexRecords);
        if (!all.empty() && !w.index.readFullyAt(all.data(), all.size() * sizeof(HudsonIndex), 0))
            return failure(BaseStatusCode::ioError, errno);
        all.insert(all.end(), w.indexes.begin(), w.indexes.end());
        std::vector<BoardEntry> entries;
        // Deleted messages drop out here, since setDeleted puts -1 in place of their number.
        for (size_t record = 0; record < all.size(); ++record)
            if (all[record].board == location_.board && all[record].msgNum > 0)
                entries.push_back({static_cast<uint16_t>(all[record].msgNum), static_cast<uint32_t>(record)});
        // Stable, so entries that share a number keep their record order and recordOf finds the
        // one with the lowest record.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BoardEntry& a, const BoardEntry& b) { return a.number < b.number; });
        index_ = std::move(entries);
        return BaseStatus::success();
    }

    BaseStatus recordOf(uint32_t number, uint32_t& record) {
        if (BaseStatus status = loadIndex(); !status.ok()) return status;
        // lower_bound also stops at the next higher number when the one asked for is missing,
        // hence the comparison that follows.
        const auto at = std::lower_bound(index_->begin(), index_->end(), number,
                                         [](const BoardEntry& entry, uint32_t value) { return entry.number < value; });
        if (at == index_->end() || at->number != number) return failure(BaseStatusCode::notFound);
        record = at->record;
        return BaseStatus::success();
    }

    // A deleted message is no longer in msgidx: its header is looked for.
    BaseStatus deletedRecordOf(uint32_t number, uint32_t& record) {
        if (!open_) return failure(BaseStatusCode::cannotOpen);
        // The search reads only the file, so buffered headers have to be in it first.
        if (hudsonFlush(hudson_) != 0) return failure(BaseStatusCode::ioError, errno);
        HudsonWriterState& w = writer();
        constexpr uint32_t kChunk = 256;
        std::vector<HudsonHeader> headers(kChunk);
        // Reads 256 headers at a time; 600 headers take three reads of 256, 256 and 88. The
        // deleted flag is not tested: a message that is still live is found too, and setDeleted
        // then has nothing to change.
        for (uint32_t first = 0; first < w.headerRecords; first += kChunk) {
            const uint32_t count = std::min(kChunk, w.headerRecords - first);
            if (!w.header.readFullyAt(headers.data(), count * sizeof(HudsonHeader),
                                      int64_t{first} * int64_t{sizeof(HudsonHeader)}))
                return failure(BaseStatusCode::ioError, errno);
            for (uint32_t i = 0; i < count; ++i)
                if (headers[i].msgNum == static_cast<int32_t>(number) && headers[i].board == location_.board) {
                    record = first + i;
                    return BaseStatus::success();
                }
        }
        return failure(BaseStatusCode::notFound);
    }

    BaseStatus readHeader(uint32_t record, HudsonHeader& header) {
        HudsonWriterState& w = writer();
        // After the flush the record is in the file, at the position it was given while it was
        // still buffered.
        if (record >= w.headerRecords && hudsonFlush(hudson_) != 0) return failure(BaseStatusCode::ioError, errno);
        if (!w.header.readFullyAt(&header, sizeof header, int64_t{record} * int64_t{sizeof header}))
            return failure(BaseStatusCode::ioError, errno);
        return BaseStatus::success();
    }

    // A tool's marks work on committed files alone, so that a mark's own update of msginfo loses no append.
    BaseStatus commitPendingOfOwner() {
        if (!open_) return failure(BaseStatusCode::cannotOpen);
        const HudsonWriterState& w = writer();
        // Something is pending when the counters differ from the committed ones, or when the
        // headers on disk plus the buffered ones do not add up to the committed number. A flush
        // alone moves headers from the buffer to the file and leaves that sum as it was.
        const bool pending = std::memcmp(&w.working, &w.committed, sizeof w.working) != 0 ||
                             w.headerRecords + w.headers.size() != w.committedHeaders;
        // With a borrowed writer the commit is left to the command that keeps it open.
        if (use_ == WriterUse::owned && pending) return commit();
        return BaseStatus::success();
    }

    BaseStatus markSent(uint32_t record, const MessageRecord* exported) {
        std::unique_ptr<MessageRecord> stored;
        // A caller that did not just export the message passes null; the stored message is then
        // read into a buffer of its own.
        if (exported == nullptr) {
            stored = std::make_unique<MessageRecord>(hudson_.config().maxMsgSizeKb);
            if (hudsonReadRecord(hudson_, record, *stored, kHudsonReadStored) <= 0)
                return failure(BaseStatusCode::ioError, errno);
            exported = stored.get();
        }
        // hudsonMarkSent is not given a record number, so the record has to be named through
        // lastRead beforehand.
        writer().lastRead = record;
        const int marked = hudsonMarkSent(hudson_, *exported);
        // The mark takes and lets go of the lock itself: an owner takes it again and looks at the files anew.
        if (use_ == WriterUse::owned) {
            const bool relocked = hudsonLockInfo(hudson_) == 0;
            // Closing and opening again loads the writer's state afresh, since the base may have
            // changed while the lock was free. No append is lost by the cut, because mark
            // committed whatever was pending first.
            const bool cut = hudsonCloseWrite(hudson_, HudsonFiles::real);  // logged when it fails
            hudsonOpenWrite(hudson_, HudsonFiles::real);
            // Reported only after the reopening, so that the writer is open again when the handle
            // is closed later.
            if (!relocked) return failure(BaseStatusCode::locked);
            if (!cut) return failure(BaseStatusCode::ioError);
        }
        return marked == 0 ? BaseStatus::success() : failure(BaseStatusCode::ioError, errno);
    }

    // Header first, then the indexes, then the counts: a stop between leaves the message as it was marked.
    BaseStatus setDeleted(uint32_t record, bool deleted) {
        HudsonHeader header;
        if (BaseStatus status = readHeader(record, header); !status.ok()) return status;
        if (header.board != location_.board) return failure(BaseStatusCode::notFound);
        // A message already in the wanted state is left alone; going on would change the counts a
        // second time.
        if (((header.msgAttr & kHudsonDeleted) != 0) == deleted) return BaseStatus::success();
        header.msgAttr =
            static_cast<uint8_t>(deleted ? header.msgAttr | kHudsonDeleted : header.msgAttr & ~kHudsonDeleted);
        // Deleting overwrites the number in the index only. The header keeps its own, which is
        // where undeleting takes it back from.
        const HudsonIndex index{deleted ? int16_t{-1} : header.msgNum, header.board};
        HudsonToIndex to{};
        if (deleted)
            setDeletedToIndex(to);
        else
            std::memcpy(to.whoTo, header.whoTo, sizeof to.whoTo);
        HudsonWriterState& w = writer();
        if (!w.header.writeFullyAt(&header, sizeof header, int64_t{record} * int64_t{sizeof header}) ||
            !w.index.writeFullyAt(&index, sizeof index, int64_t{record} * int64_t{sizeof index}) ||
            !w.toIndex.writeFullyAt(&to, sizeof to, int64_t{record} * int64_t{sizeof to}))
            return failure(BaseStatusCode::ioError, errno);
        // Both sets of counters move together, so that the mark does not look like a pending
        // append afterwards and a later commit does not take it back. With 40 messages in all and
        // 5 on the board, a deletion leaves 39 and 4. Counts already at 0 stay there instead of
        // wrapping round.
        for (HudsonInfo* info : {&w.working, &w.committed}) {
            uint16_t& board = hudsonBoardCount(*info, location_.board);
            if (deleted) {
                if (info->totalMsgs > 0) --info->totalMsgs;
                if (board > 0) --board;
            } else {
                ++info->totalMsgs;
                ++board;
            }
        }
        // The committed counters are written, not the working ones: a borrowed writer may hold
        // appends that msginfo.bbs must not count yet.
        return writeHudsonInfo(w.info, w.committed) ? BaseStatus::success() : failure(BaseStatusCode::ioError, errno);
    }

    // Local mail goes into echomail.bbs or netmail.bbs for the next Scan, one appending write.
    bool listForScan(uint32_t record) {
        // An entry in the list is two bytes wide, so records above 65535 cannot be listed. errno
        // is set because append reports it.
        if (record > 0xFFFF) {
            errno = EFBIG;
            return false;
        }
        const bool netmail = isNetmailBoard(hudson_.config(), location_.board);
        const std::string path =
            resolveExisting(hudsonListDirectory(hudson_), netmail ? kHudsonNetmailList : kHudsonEchomailList);
        // Low byte first on any machine: record 4660, which is 0x1234, becomes 0x34 0x12.
        const uint8_t bytes[2] = {static_cast<uint8_t>(record & 0xFF), static_cast<uint8_t>(record >> 8)};
        File list;
        return list.open(path, kOpenWrite | kOpenCreate | kOpenAppend) && list.writeFully(bytes, sizeof bytes) &&
               list.close();
    }

    BaseLocation location_;
    HudsonBase& hudson_;
    WriterUse use_;
    // The base's lock setting from before the handle was opened; close puts it back for an owner.
    HudsonInfoLock previousLock_;
    bool open_ = true;
    std::unique_ptr<HudsonReadOnlyFiles> view_;  // read-only: the real files, in the writer's place
    // No value means not loaded yet or dropped after a change; an empty vector means that the
    // board has no messages.
    std::optional<std::vector<BoardEntry>> index_;
    // Active from an owner's first append until the commit that ends it or the roll-back in close.
    HudsonToolAppends appends_;
};

}  // namespace

// Picks one of three ways to open: a read-only view, a handle on the writer that is already open,
// or a writer opened here that the handle then owns. Only the last takes the lock and changes the
// lock setting, so each of its failure paths has to undo what was done up to that point. Boards
// run from 1 to kHudsonBoards; status tells why a null pointer came back.
std::unique_ptr<MessageBase> openHudsonHandle(const BaseLocation& location, HudsonBase& hudson, HandleAccess access,
                                              BaseStatus& status) {
    status = BaseStatus::success();
    if (location.board == 0 || location.board > kHudsonBoards || !isDirectory(hudsonDirectory(hudson))) {
        status = BaseStatus::failure(BaseStatusCode::cannotOpen, hudsonDirectory(hudson), ENOENT);
        return nullptr;
    }
    // Read before the setting is changed below, since this is the value to go back to.
    const HudsonInfoLock previousLock = hudson.infoLock();
    if (access == HandleAccess::readOnly) {
        auto view = std::make_unique<HudsonReadOnlyFiles>(hudson);
        if (!view->opened()) {
            status = BaseStatus::failure(BaseStatusCode::cannotOpen, hudsonDirectory(hudson), errno);
            return nullptr;
        }
        return std::make_unique<HudsonHandle>(location, hudson, WriterUse::borrowed, previousLock, std::move(view));
    }
    // The command that opened this writer also decides about its lock and its commits, so neither
    // is touched here.
    if (hudsonWriterOpen(hudson))
        return std::make_unique<HudsonHandle>(location, hudson, WriterUse::borrowed, previousLock);
    // Must come before hudsonLockInfo: an owner relies on really holding the lock, whatever
    // setting was in force before.
    hudson.setInfoLock(HudsonInfoLock::always);
    if (hudsonLockInfo(hudson) != 0) {
        hudson.setInfoLock(previousLock);
        status = BaseStatus::failure(BaseStatusCode::locked, hudsonDirectory(hudson));
        return nullptr;
    }
    // What a stopped tool appended beyond its commit goes before anything is looked at.
    if (!hudsonUndoToolAppends(hudson)) {
        // Filled in before the lock is released, because the unlock could change errno.
        status = BaseStatus::failure(BaseStatusCode::ioError, hudsonToolJournalPath(hudson), errno);
        hudsonUnlockInfo(hudson);
        hudson.setInfoLock(previousLock);
        return nullptr;
    }
    // Opened after the undo, so that the writer starts from the files without the leftover
    // records.
    hudsonOpenWrite(hudson, HudsonFiles::real);
    return std::make_unique<HudsonHandle>(location, hudson, WriterUse::owned, previousLock);
}
