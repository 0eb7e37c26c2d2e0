/*
 * Appends messages to the Hudson files through memory buffers and makes them permanent in commits.
 * hudsonOpenWrite settles what earlier runs left, opens the files and takes their sizes as
 * committed. hudsonWriteMessage buffers the text, then the header with its two index records, and
 * counts the message in the working msginfo; a flush moves the buffers to disk, and a commit
 * copies the working counts over the committed ones. hudsonCloseWrite cuts the files back to the
 * committed counts, so messages without a commit are lost. All of this state sits in the base's
 * HudsonWriterState.
 */
#include "msgbase/hudson/hudson_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "config/records/netmail_board.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_damage.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_temporary.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "msgbase/hudson_sort/hudson_sorted_files.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

// A partial record at the end is not counted, so the next append overwrites it: 400 bytes of
// headers are 2 records, and the third goes to offset 374.
template <typename Record>
uint32_t wholeRecords(File& file) {
    return static_cast<uint32_t>(openFileSize(file) / static_cast<int64_t>(sizeof(Record)));
}

// The position comes from the record count and not from the end of the file, and the count moves
// only after a full write. The buffer is emptied on failure too, so records that could not be
// written are not tried again.
template <typename Record>
bool appendRecords(File& file, uint32_t& records, std::vector<Record>& buffer) {
    if (buffer.empty()) return true;
    const bool ok = file.writeFullyAt(buffer.data(), buffer.size() * sizeof(Record),
                                      static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(Record)));
    if (ok) records += static_cast<uint32_t>(buffer.size());
    buffer.clear();
    return ok;
}

template <typename Record>
bool cutTo(File& file, uint32_t records) {
    return file.truncate(static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(Record)));
}

int flushText(HudsonWriterState& w) { return appendRecords(w.text, w.textRecords, w.texts) ? 0 : 1; }

// A limit of the format, not of the disk: the errno the callers report must say so, not be left from before.
int baseFull(HudsonWriterState& w, std::string_view file) {
    // hudsonFailedPath reports this name until the next hudsonWriteMessage clears it.
    w.fullFile = file;
    errno = EFBIG;
    return kHudsonFull;
}

// at may equal the length of the text, which compares an empty piece, but beyond it substr throws.
bool lineStarts(std::string_view text, size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// Returns the position behind the next CR, or the end of the text when the last line has none, so
// loops over lines always come to an end. For AB, CR, CD it gives 3 from 0 and 5 from 3.
size_t nextLine(std::string_view text, size_t at) {
    const size_t cr = text.find('\r', at);
    return cr == std::string_view::npos ? text.size() : cr + 1;
}

// "\x01DATE: " with the packet's date text goes behind the leading kludge and AREA lines, unless one of them
// already is a DATE line.
void insertDateLine(MessageRecord& message) {
    if (message.dateText.empty()) return;
    const std::string_view text = message.text;
    size_t at = 0;
    while (at < text.size() && (text[at] == '\x01' || lineStarts(text, at, "AREA:"))) {
        if (lineStarts(text, at,
                       "\x01"
                       "DATE:"))
            return;
        at = nextLine(text, at);
        // A line feed after the CR belongs to the same line end. Left in place, it would look like
        // the start of the body and end the scan too early.
        if (at < text.size() && text[at] == '\n') ++at;
    }
    std::string line =
        "\x01"
        "DATE: ";
    line.append(message.dateText.view());
    line.push_back('\r');
    // This changes the caller's message, so a second write of the same record finds the DATE line
    // and adds no other. The view in text must not be used after the insert.
    message.text.insert(at, line);
}

}  // namespace

std::string hudsonStoredText(const MessageRecord& message, StoredAreaLine areaLine) {
    std::string_view text = message.text;
    // Only an AREA line at the very start is dropped; one further down is part of the message.
    if (areaLine == StoredAreaLine::drop && text.starts_with("AREA:")) {
        size_t end = nextLine(text, 0);
        if (end < text.size() && text[end] == '\n') ++end;
        text.remove_prefix(end);
    }
    std::string stored;
    // The division by 60 is a rough allowance for the marker byte added to each SEEN-BY line. Too
    // low an estimate costs only a reallocation.
    stored.reserve(text.size() + message.seenBy.size() + message.seenBy.size() / 60 + message.path.size());
    stored.append(text);
    const std::string_view seenBy = message.seenBy;
    for (size_t at = 0; at < seenBy.size();) {
        const size_t end = nextLine(seenBy, at);
        // The 0x01 byte turns the line into a kludge line. A line that already begins with it does
        // not match the prefix, so it is not marked twice.
        if (lineStarts(seenBy, at, "SEEN-BY: ")) stored.push_back('\x01');
        stored.append(seenBy.substr(at, end - at));
        at = end;
    }
    stored.append(message.path);
    return stored;
}

namespace {

void setPostDateTime(HudsonHeader& header, const MessageRecord& message) {
    char stamp[32];
    // Both length-prefixed fields are printed in one go: byte 5 and the time, then byte 8 (the \b)
    // and the date. 7 March 2024, 9:05 gives 09:05 and 03-07-24. The remainders hold each number
    // to two digits, without which the split after 6 bytes would be wrong.
    std::snprintf(stamp, sizeof stamp, "\x05%02u:%02u\b%02u-%02u-%02u", message.hour % 100u, message.minute % 100u,
                  message.month % 100u, message.day % 100u, message.year % 100u);
    static_assert(sizeof header.postTime + sizeof header.postDate == 15);
    std::memcpy(header.postTime, stamp, 6);
    std::memcpy(header.postDate, stamp + 6, 9);
}

HudsonHeader buildHeader(const HudsonBase& base, const MessageRecord& message, uint16_t board, int16_t number,
                         uint16_t startRec, uint16_t numRecs) {
    const ConfigRecord& cfg = base.config();
    HudsonHeader header{};
    header.msgNum = number;
    header.startRec = startRec;
    header.numRecs = numRecs;
    setPostDateTime(header, message);
    if (message.attribute & kAttrPrivate) header.msgAttr |= kHudsonPrivate;
    setHudsonText(header.whoTo, message.toName.view());
    setHudsonText(header.whoFrom, message.fromName.view());
    const std::string_view subject = message.subject.view();
    setHudsonText(header.subject, (cfg.mbOptions & kMbRemoveRe) ? stripReplyPrefix(subject) : subject);
    header.board = static_cast<uint8_t>(board);
    // On other boards the addresses, cost and NetAttr stay zero from the initialization above.
    if (isNetmailBoard(cfg, board)) {
        header.msgAttr |= kHudsonNetmail;
        header.netAttr = netAttrFromFts(message.attribute);
        header.origNet = message.origin.net;
        header.origNode = message.origin.node;
        header.destNet = message.destination.net;
        header.destNode = message.destination.node;
        header.origZone = static_cast<uint8_t>(message.origin.zone);
        header.destZone = static_cast<uint8_t>(message.destination.zone);
        header.cost = message.cost;
    }
    const int64_t messageTime =
        dateToTime(message.year, message.month, message.day, message.hour, message.minute, message.second);
    // Must come after the subject is stored: the stamp is computed from the stored subject and
    // lies in the same field, whose rest setHudsonText zeroes. A subject of more than 56
    // characters goes without a stamp, which is no error.
    setHudsonStamp(header, static_cast<uint32_t>(messageTime), static_cast<uint32_t>(base.runStart()));
    return header;
}

}  // namespace

int hudsonFlushHeaders(HudsonBase& base) {
    HudsonWriterState& w = base.writer();
    bool ok = appendRecords(w.header, w.headerRecords, w.headers);
    // Each append stands before "&& ok" so that it runs even when an earlier one failed. The order
    // matters here and in hudsonCloseWrite.
    ok = appendRecords(w.index, w.indexRecords, w.indexes) && ok;
    ok = appendRecords(w.toIndex, w.toIndexRecords, w.toIndexes) && ok;
    return ok ? 0 : 1;
}

int hudsonAppendText(HudsonBase& base, std::string_view stored, uint16_t& startRec, uint16_t& numRecs) {
    HudsonWriterState& w = base.writer();
    // Rounds up to whole records: 600 characters take 3 (255, 255 and 90), and an empty text takes
    // none.
    const uint32_t records =
        static_cast<uint32_t>((stored.size() + kHudsonTextRecordChars - 1) / kHudsonTextRecordChars);
    const uint32_t start = w.nextStartRec();
    // The real text counts too, because a temporary set has to fit behind it when merged. With
    // start 65000, 500 existing records and 40 new ones the sum is 65540, so the message is
    // refused before anything is buffered.
    if (start + records + w.existingRealText > kHudsonMaxTextRecords) {
        std::fputs("\n", stdout);
        logMessage("Maximum message base size has been reached (# records)", LOG_ALWAYS);
        logPrintf(LOG_ALWAYS, "- new txt recs: %hu, orig txt recs: %hu", static_cast<unsigned short>(start + records),
                  static_cast<unsigned short>(w.existingRealText));
        return baseFull(w, kHudsonTextName);
    }
    for (size_t at = 0; at < stored.size(); at += kHudsonTextRecordChars) {
        // A long message can reach the disk in part before its header exists. That does no harm,
        // as hudsonCloseWrite cuts the text to the committed count.
        if (w.texts.size() == kHudsonTextBuffer && flushText(w) != 0) return 1;
        HudsonTextRecord& record = w.texts.emplace_back();
        const std::string_view part = stored.substr(at, kHudsonTextRecordChars);
        std::memset(&record, 0, sizeof record);
        record.length = static_cast<uint8_t>(part.size());
        std::memcpy(record.text, part.data(), part.size());
    }
    // Both values fit in 16 bits, because the check above keeps their sum at or below 65535.
    startRec = static_cast<uint16_t>(start);
    numRecs = static_cast<uint16_t>(records);
    return 0;
}

HudsonExisting hudsonCountExisting(HudsonBase& base) {
    HudsonExisting existing;
    const int64_t headerBytes = fileSize(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::temporaryWhenSharing));
    if (headerBytes > 0) existing.headers = static_cast<uint32_t>(headerBytes / sizeof(HudsonHeader));
    // Outside sharing mode there is no second text file to add to, so realText stays 0.
    if (base.sharing() == BaseSharing::on) {
        const int64_t textBytes = fileSize(hudsonFileName(base, kHudsonTextName, HudsonFiles::real));
        if (textBytes > 0) existing.realText = static_cast<uint32_t>(textBytes / sizeof(HudsonTextRecord));
    }
    // The counts are also kept in the writer state, where hudsonAppendText and hudsonRoom use the
    // text count for the size limit.
    base.writer().existingHeaders = existing.headers;
    base.writer().existingRealText = existing.realText;
    return existing;
}

void hudsonOpenWrite(HudsonBase& base, HudsonFiles files) {
    HudsonWriterState& w = base.writer();
    // A failed cut is logged; the set's next trim or the run's recovery cuts it again.
    if (w.open) static_cast<void>(hudsonCloseWrite(base, w.files));
    // A sort or a maintenance a crash cut short between its renames is finished first, or the index files would
    // not match.
    // A tool killed while appending comes after them: it settled them when it opened.
    if (!hudsonSettleMaintenance(hudsonDirectory(base)) || !hudsonFinishSort(base) || !hudsonUndoToolAppends(base))
        fatalExit(kExitFileError, "Can't open message base files for output");
    if (base.sharing() == BaseSharing::on && files == HudsonFiles::temporaryWhenSharing) {
        // A new set inherits nothing of a merged one; a left-over set is cut to its last commit.
        if (!findExisting(hudsonDirectory(base), std::string(kHudsonHeaderName) + ".tlv") &&
            !hudsonRemoveMergedSet(base))
            fatalExit(kExitFileError, "Can't remove the merged temporary message base files");
        // An uncut tail would be counted as committed below and merged with the packet tossed again.
        if (hudsonTrimTemporary(base) != 0) fatalExit(kExitFileError, "Can't open message base files for output");
    }
    w.existingRealText = hudsonCountExisting(base).realText;
    if (files == HudsonFiles::real) w.existingRealText = 0;  // the real text file itself is written
    w.files = files;
    try {
        // The writers flush at exactly these sizes, so the buffers do not grow later and a lack of
        // memory shows here, before any message is taken.
        w.headers.reserve(kHudsonHeaderBuffer);
        w.indexes.reserve(kHudsonHeaderBuffer);
        w.toIndexes.reserve(kHudsonHeaderBuffer);
        w.texts.reserve(kHudsonTextBuffer);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory to allocate message base file buffers");
    }
    const unsigned flags = kOpenReadWrite | kOpenCreate;
    if (!w.info.open(hudsonFileName(base, kHudsonInfoName, files), flags) ||
        !w.header.open(hudsonFileName(base, kHudsonHeaderName, files), flags) ||
        !w.text.open(hudsonFileName(base, kHudsonTextName, files), flags) ||
        !w.toIndex.open(hudsonFileName(base, kHudsonToIndexName, files), flags) ||
        !w.index.open(hudsonFileName(base, kHudsonIndexName, files), flags)) {
        fatalExit(kExitFileError, "Can't open message base files for output");
        return;
    }
    // From here on, working runs ahead of committed with each message; a commit levels them, and a
    // close falls back to committed.
    w.working = w.committed = readHudsonInfo(w.info);
    // Whatever is on disk now counts as committed, so a close without a commit cuts back to this
    // point.
    w.committedHeaders = w.headerRecords = wholeRecords<HudsonHeader>(w.header);
    w.committedIndexes = w.indexRecords = wholeRecords<HudsonIndex>(w.index);
    w.committedToIndexes = w.toIndexRecords = wholeRecords<HudsonToIndex>(w.toIndex);
    w.committedText = w.textRecords = wholeRecords<HudsonTextRecord>(w.text);
    w.open = true;
}

bool hudsonWriterOpen(const HudsonBase& base) { return base.writer().open; }

// Returns 0 when the message is buffered, and also for board 0, which stores nothing. A return of
// 0 does not mean that the message is on disk: that takes a flush, and only a commit keeps it past
// hudsonCloseWrite.
int hudsonWriteMessage(HudsonBase& base, MessageRecord& message, uint16_t board, SeenByPath seenByPath) {
    if (board == 0) return 0;
    HudsonWriterState& w = base.writer();
    const ConfigRecord& cfg = base.config();
    if (!w.open) return 1;
    if (board > kHudsonBoards) {
        logPrintf(LOG_ALWAYS, "Hudson board %u is out of range (1-200)", static_cast<unsigned>(board));
        return 1;
    }
    // The check runs at the first write and its result is kept, so a damaged base refuses each
    // later message without being examined or logged again.
    if (!w.checked) {
        w.checked = true;
        w.damage = hudsonDamageOf(base);
        if (w.damage) logPrintf(LOG_ALWAYS, "Hudson message base is damaged: %s", w.damage->c_str());
    }
    if (w.damage) return 1;
    w.fullFile = {};
    if (cfg.genOptions & kGenTolvoMtAware) yieldProcessor();
    // Numbers follow on from the highest one and gaps are not reused. The last one allowed is
    // 32767, the largest value the signed 16-bit msgNum can hold.
    const unsigned number = w.working.highMsg + 1u;
    if (number > static_cast<unsigned>(kHudsonMaxMsgNum)) {
        logMessage("Highest allowed message number has been reached", LOG_ALWAYS);
        return baseFull(w, kHudsonHeaderName);
    }
    if (seenByPath == SeenByPath::drop) {
        // Cleared in the caller's record as well, not just left out of the stored text.
        message.seenBy.clear();
        message.path.clear();
    }
    insertDateLine(message);
    uint16_t startRec = 0;
    uint16_t numRecs = 0;
    // The bad and duplicate boards keep the AREA line: a re-toss needs it.
    const StoredAreaLine areaLine =
        board != cfg.badBoard && board != cfg.dupBoard ? StoredAreaLine::drop : StoredAreaLine::keep;
    // The text goes first because the header needs its position. If it is refused or fails, no
    // header is added and the working counts stay as they were.
    if (const int appended = hudsonAppendText(base, hudsonStoredText(message, areaLine), startRec, numRecs))
        return appended;
    const HudsonHeader header = buildHeader(base, message, board, static_cast<int16_t>(number), startRec, numRecs);
    // Flushes everything and not just the headers, so that the text of the buffered headers is
    // written ahead of them.
    if (w.headers.size() == kHudsonHeaderBuffer && hudsonFlush(base) != 0) return 1;
    w.headers.push_back(header);
    // Both index buffers get one entry per header in the same order, so entry n of each file
    // describes header n.
    HudsonIndex& index = w.indexes.emplace_back();
    index.msgNum = header.msgNum;
    index.board = header.board;
    HudsonToIndex& toIndex = w.toIndexes.emplace_back();
    std::memcpy(toIndex.whoTo, header.whoTo, sizeof toIndex.whoTo);

    // A lowMsg of 0 means that the base had no messages yet, so the first one sets it.
    if (w.working.lowMsg == 0 || w.working.lowMsg > number) w.working.lowMsg = static_cast<uint16_t>(number);
    w.working.highMsg = static_cast<uint16_t>(number);
    ++w.working.totalMsgs;
    ++hudsonBoardCount(w.working, board);
    return 0;
}

// Works on the header still in the buffer, so it must follow a hudsonWriteMessage that stored a
// message, with no flush in between; on an empty buffer back() is undefined. Returns the record
// number counted from 0: with 100 headers on disk and 3 buffered, that is 102.
uint32_t hudsonMarkLastLocal(HudsonBase& base) {
    HudsonWriterState& w = base.writer();
    HudsonHeader& header = w.headers.back();
    const bool netmail = (header.msgAttr & kHudsonNetmail) != 0;
    header.msgAttr |= kHudsonLocal | (netmail ? kHudsonUnmovedNetmail : kHudsonUnmovedEchomail);
    return w.headerRecords + static_cast<uint32_t>(w.headers.size()) - 1;
}

int hudsonFlush(HudsonBase& base) {
    if (!base.writer().open) return 1;
    // The text first: a reader of the real files never meets a header whose text is not there yet.
    const int text = flushText(base.writer());
    const int headers = hudsonFlushHeaders(base);
    return headers != 0 || text != 0 ? 1 : 0;
}

namespace {

// With kMbQuickToss set, commits sync nothing, and the real msginfo is not even written until
// hudsonCloseWrite.
bool syncOnCommit(const HudsonBase& base) { return (base.config().mbOptions & kMbQuickToss) == 0; }

}  // namespace

// The first half of a commit, which deals with the data files alone. msginfo is left to
// hudsonCommitPrepared, so that it comes after the records it counts.
int hudsonPrepareCommit(HudsonBase& base, FileSyncs& syncs) {
    HudsonWriterState& w = base.writer();
    // Whatever is still buffered belongs to what is committed; without this a commit would count messages
    // that the roll-back then cuts off.
    if (hudsonFlush(base) != 0) return 1;
    // The two index files need no test of their own, as they grow together with the headers.
    const bool written = w.headerRecords != w.committedHeaders || w.textRecords != w.committedText;
    if (written && syncOnCommit(base)) {
        // In a batched commit these are one flush of their disk with the rest of the commit.
        bool ok =
            syncs.fileData(w.header) && syncs.fileData(w.text) && syncs.fileData(w.toIndex) && syncs.fileData(w.index);
        if (!ok) return 1;
    }
    return 0;
}

int hudsonCommitPrepared(HudsonBase& base, HudsonFiles files, HudsonInfoSync infoSync) {
    HudsonWriterState& w = base.writer();
    // With another infoSync value msginfo is still written below, but not synced here.
    const bool sync = syncOnCommit(base) && infoSync == HudsonInfoSync::now;
    // The temporary msginfo is what the merge trusts after a crash, so it is written at every commit.
    const bool temporary = base.sharing() == BaseSharing::on && files == HudsonFiles::temporaryWhenSharing;
    if (syncOnCommit(base) || temporary) {
        if (!writeHudsonInfo(w.info, w.working)) return 1;
        if (sync && !w.info.dataSync()) return 1;
    }
    // Reached only once msginfo is written, where that is due. After a failure above, the old
    // commit point still holds and hudsonCloseWrite cuts back to it.
    w.committed = w.working;
    w.committedHeaders = w.headerRecords;
    w.committedIndexes = w.indexRecords;
    w.committedToIndexes = w.toIndexRecords;
    w.committedText = w.textRecords;
    return 0;
}

int hudsonCommit(HudsonBase& base, HudsonFiles files) {
    FileSyncs syncs(SyncTiming::now);
    if (hudsonPrepareCommit(base, syncs) != 0) return 1;
    return hudsonCommitPrepared(base, files, HudsonInfoSync::now);
}

// The record counts cover only what has been flushed, while working also counts buffered messages.
// The two agree only when the buffers are empty, as after hudsonPrepareCommit.
HudsonCommitPoint hudsonPendingCommit(const HudsonBase& base) {
    const HudsonWriterState& w = base.writer();
    return {w.files, w.headerRecords, w.indexRecords, w.toIndexRecords, w.textRecords, w.working};
}

HudsonCommitPoint hudsonCommittedPoint(const HudsonBase& base) {
    const HudsonWriterState& w = base.writer();
    return {w.files, w.committedHeaders, w.committedIndexes, w.committedToIndexes, w.committedText, w.committed};
}

namespace {

// Goes by path and not through the writer's open files, so a journal can be undone before the
// writer opens.
template <typename Record>
bool cutFileTo(const HudsonBase& base, std::string_view name, HudsonFiles files, uint32_t records) {
    const std::string path = hudsonFileName(base, name, files);
    const int64_t limit = static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(Record));
    if (fileSize(path) <= limit) return true;
    File file;
    return file.open(path, kOpenWrite) && file.truncate(limit) && file.close();
}

}  // namespace

bool hudsonCutBack(const HudsonBase& base, const HudsonCommitPoint& point) {
    // Without a header file there is nothing to cut, and stopping here avoids creating an msginfo
    // on its own.
    if (!isRegularFile(hudsonFileName(base, kHudsonHeaderName, point.files))) return true;
    const bool cut = cutFileTo<HudsonHeader>(base, kHudsonHeaderName, point.files, point.headers) &&
                     cutFileTo<HudsonIndex>(base, kHudsonIndexName, point.files, point.indexes) &&
                     cutFileTo<HudsonToIndex>(base, kHudsonToIndexName, point.files, point.toIndexes) &&
                     cutFileTo<HudsonTextRecord>(base, kHudsonTextName, point.files, point.texts);
    File info;
    // msginfo is rewritten only after all four cuts have worked, and is synced before success is
    // reported.
    return cut && info.open(hudsonFileName(base, kHudsonInfoName, point.files), kOpenReadWrite | kOpenCreate) &&
           writeHudsonInfo(info, point.info) && info.dataSync() && info.close();
}

bool hudsonCloseWrite(HudsonBase& base, [[maybe_unused]] HudsonFiles files) {
    HudsonWriterState& w = base.writer();
    if (!w.open) return true;
    // Drops what was flushed after the last commit: with 520 headers on disk and 500 committed,
    // the last 20 go. All files are cut even if one fails, so that as little as possible is left
    // over.
    bool cut = cutTo<HudsonHeader>(w.header, w.committedHeaders);
    cut = cutTo<HudsonToIndex>(w.toIndex, w.committedToIndexes) && cut;
    cut = cutTo<HudsonIndex>(w.index, w.committedIndexes) && cut;
    cut = cutTo<HudsonTextRecord>(w.text, w.committedText) && cut;
    // The cut tail must not come back after a power loss once the run's journal is gone.
    if (syncOnCommit(base))
        for (File* file : {&w.header, &w.toIndex, &w.index, &w.text}) cut = file->dataSync() && cut;
    for (File* file : {&w.header, &w.toIndex, &w.index, &w.text}) cut = file->close() && cut;
    if (!cut) logMessage("Can't cut the message base files back to their last commit", LOG_ALWAYS);
    // Messages still in the buffers are discarded here, not written; a caller that wants them must
    // commit first.
    w.headers = {};
    w.indexes = {};
    w.toIndexes = {};
    w.texts = {};
    w.headerRecords = w.indexRecords = w.toIndexRecords = w.textRecords = 0;
    w.open = false;
    w.working = w.committed;
    // The committed counts are written even when a cut failed. That failure goes back to the
    // caller, whereas an msginfo that cannot be written ends the program.
    const bool ok =
        writeHudsonInfo(w.info, w.committed) && (!syncOnCommit(base) || w.info.dataSync()) && w.info.close();
    if (!ok) fatalExit(kExitFileError, "Can't open file msginfo.bbs for output");
    return cut;
}

std::string hudsonFailedPath(const HudsonBase& base) {
    const std::string_view full = base.writer().fullFile;
    // A limit names the real file even while the temporary set is being written. After other
    // failures the file is not known, so the directory has to do.
    return full.empty() ? hudsonDirectory(base) : hudsonFileName(base, full, HudsonFiles::real);
}

// Text room is counted in records of 255 characters, not in messages. With 65000 records used and
// highMsg 32000, it is 535 records and 767 messages. Both stop at 0, as the unsigned subtraction
// would otherwise wrap to a huge number.
HudsonRoom hudsonRoom(const HudsonBase& base) {
    const HudsonWriterState& w = base.writer();
    const uint32_t used = w.nextStartRec() + w.existingRealText;
    HudsonRoom room;
    room.textRecords = used < kHudsonMaxTextRecords ? kHudsonMaxTextRecords - used : 0;
    const unsigned high = w.working.highMsg;
    room.messages = high < static_cast<unsigned>(kHudsonMaxMsgNum) ? kHudsonMaxMsgNum - high : 0;
    return room;
}

// Both functions return references into the writer state, so the values change with later writes
// and commits; copy them to compare before and after.
const HudsonInfo& hudsonWorkingInfo(const HudsonBase& base) { return base.writer().working; }
const HudsonInfo& hudsonCommittedInfo(const HudsonBase& base) { return base.writer().committed; }
