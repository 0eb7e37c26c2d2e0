/*
 * Turns a stored message into a MessageRecord, marks the one last read as sent, and can put a
 * read-only view of the real files in place of the base's open ones. All of this works through the
 * base's HudsonWriterState: hudsonReadRecord needs it open and leaves its position in lastRead,
 * which hudsonMarkSent takes as the header to change, so no other read may come between the two.
 * Reading takes no lock, while marking holds the msginfo lock as it rewrites header, indexes and
 * counts.
 */
#include "msgbase/hudson/hudson_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/time/date_time.h"
#include "common/time/packet_date.h"
#include "config/config_options.h"
#include "config/records/netmail_board.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "msgbase/msg/msg_flags.h"
#include "platform/clock.h"
#include "platform/file_ops.h"

namespace {

// The literal is in two parts because a hex escape takes in all hex digits that follow: joined,
// the D and A of DATE would become part of the escape.
constexpr std::string_view kDateKludge =
    "\x01"
    "DATE: ";

// Both bits must be set, the local one and the unmoved one for the board's kind; a netmail message
// with only the echomail bit is not outgoing.
bool isOutgoing(const HudsonHeader& h, bool netmail) {
    const uint8_t wanted = (netmail ? kHudsonUnmovedNetmail : kHudsonUnmovedEchomail) | kHudsonLocal;
    return (h.msgAttr & wanted) == wanted;
}

// The text records from start on, from the file or from what is still buffered.
bool readText(HudsonWriterState& w, uint32_t start, uint32_t count, std::string& text) {
    HudsonTextRecord record;
    for (uint32_t r = start; r < start + count; ++r) {
        // Records below textRecords are on disk, later ones still wait in texts: with 100 on disk
        // and 5 buffered, record 102 is texts[2] and record 105 fails the read.
        if (r < w.textRecords) {
            if (!w.text.readFullyAt(&record, sizeof record, int64_t{r} * int64_t{sizeof record})) return false;
        } else if (r - w.textRecords < w.texts.size()) {
            record = w.texts[r - w.textRecords];
        } else {
            return false;
        }
        text.append(record.text, record.length);
    }
    return true;
}

// A stored two-digit date made whole; the seconds come from a counter running across the run's messages.
void setPostDate(HudsonWriterState& w, MessageRecord& m, const HudsonDate& d) {
    // The century turns at 80: 95 becomes 1995 and 24 becomes 2024. A year above 99 becomes 1980,
    // and other fields out of range fall back to their lowest value.
    m.year = static_cast<uint16_t>(d.year > 99 ? 1980 : d.year >= 80 ? 1900 + d.year : 2000 + d.year);
    m.month = (d.month == 0 || d.month > 12) ? 1 : d.month;
    m.day = (d.day == 0 || d.day > 31) ? 1 : d.day;
    m.hour = d.hour > 23 ? 0 : d.hour;
    m.minute = d.minute > 59 ? 0 : d.minute;
    m.second = static_cast<uint16_t>(w.dateSeconds);
    // Messages of the same minute thus get different seconds, up to 60 in a row.
    w.dateSeconds = (w.dateSeconds + 1) % 60;
}

// The INTL line sets a side's zone when it has one and names the same net and node.
void zonesFromIntl(MessageRecord& m) {
    const auto intl = kludgeValue(m.text, "\x01INTL ");
    if (!intl) return;
    const auto apply = [](std::optional<ParsedAddress> parsed, FtnAddress& side) {
        if (parsed && parsed->address.zone != 0 && compareNetNode(parsed->address, side) == 0)
            side.zone = parsed->address.zone;
    };
    const auto destination = parseAddressPrefix(*intl, PointRule::optional);
    apply(destination, m.destination);
    // The destination stands first in the line, the origin behind the next blank. If the
    // destination can't be parsed the search starts at 0, so the origin may still be found.
    const size_t blank = intl->find(' ', destination ? destination->length : 0);
    if (blank != std::string_view::npos)
        apply(parseAddressPrefix(intl->substr(blank + 1), PointRule::optional), m.origin);
}

// Zones are refined in steps, and the order decides which source wins: first the header's low 8
// bits, then the MSGID line, then the INTL line. Points are filled in last.
void netmailAddressing(const ConfigRecord& cfg, MessageRecord& m, const HudsonHeader& h) {
    m.attribute |= ftsFromNetAttr(h.netAttr);
    m.cost = h.cost;
    m.origin = {h.origZone, h.origNet, h.origNode, 0};
    m.destination = {h.destZone, h.destNet, h.destNode, 0};
    // Only the low 8 bits of a zone are stored; the MSGID line gives zones above 255 back.
    if (const auto msgId = kludgeValue(m.text, "\x01MSGID:")) {
        const unsigned long zone = std::strtoul(std::string(*msgId).c_str(), nullptr, 10);
        if (zone <= 0xFFFF) {
            // A stored zone of 232 becomes 1000 when MSGID names zone 1000, as 1000 % 256 is 232;
            // a zone with another remainder belongs to some other address and changes nothing.
            if (zone % 256 == h.origZone) m.origin.zone = static_cast<uint16_t>(zone);
            if (zone % 256 == h.destZone) m.destination.zone = static_cast<uint16_t>(zone);
        }
    }
    zonesFromIntl(m);
    pointsFromKludges(m, cfg.akaList);
}

// Drops the \x01 before a SEEN-BY that starts a line, which makes it an ordinary line. A match
// inside a line is stepped over, or the search would find it again without end.
void unhideSeenBy(std::string& text) {
    for (size_t at = 0; (at = text.find("\x01SEEN-BY: ", at)) != std::string::npos;) {
        if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n')
            text.erase(at, 1);
        else
            ++at;
    }
}

// False at the end of the file as well as on an error, but only a failed or partial read is
// logged, so a caller can read on until the end without a false alarm.
bool readHeader(HudsonWriterState& w, uint32_t n, HudsonHeader& h) {
    const ssize_t got = w.header.readAt(&h, sizeof h, int64_t{n} * int64_t{sizeof h});
    if (got == static_cast<ssize_t>(sizeof h)) return true;
    if (got != 0) logPrintf(LOG_ALWAYS, "Can't read msghdr.bbs [%s]", w.header.errorText().c_str());
    return false;
}

}  // namespace

// Returns the board of the message, -1 for one to be skipped, and 0 when there is no going on:
// base not open, no header n, or text unreadable. stored receives the raw header even when the
// message is then skipped.
int hudsonReadRecord(HudsonBase& base, uint32_t n, MessageRecord& m, int mode, HudsonHeader* stored) {
    const ConfigRecord& cfg = base.config();
    HudsonWriterState& w = base.writer();
    if (!w.open) return 0;
    if (cfg.genOptions & kGenTolvoMtAware) yieldProcessor();
    HudsonHeader h;
    if (!readHeader(w, n, h)) return 0;
    if (stored) *stored = h;
    // Set before the filters below, so a skipped message too becomes the one hudsonMarkSent would
    // change.
    w.lastRead = n;
    const bool netmail = isNetmailBoard(cfg, h.board);
    if (h.msgAttr & kHudsonDeleted) return -1;
    if (mode == kHudsonReadOutgoing && !isOutgoing(h, netmail)) return -1;
    const size_t capacity = size_t{cfg.maxMsgSizeKb < kMinMessageSizeKb ? kMinMessageSizeKb : cfg.maxMsgSizeKb} * 1024;
    // Judged from the record count before any text is read; a record holds less than its 256 bytes
    // of text, so the estimate errs on the high side.
    if (size_t{h.numRecs} * 256 > capacity - kTextReserveBytes) {
        std::fputs("\r", stdout);
        logPrintf(LOG_ALWAYS, "Message too big: message #%u in board #%u -> Skipped", unsigned(h.msgNum),
                  unsigned(h.board));
        return -1;
    }
    m.clear();
    m.fromName.set(hudsonText(h.whoFrom));
    m.toName.set(hudsonText(h.whoTo));
    m.subject.set(hudsonText(h.subject));
    if (h.msgAttr & kHudsonPrivate) m.attribute |= kAttrPrivate;
    if (!readText(w, h.startRec, h.numRecs, m.text)) {
        std::fputs("\nError reading MsgTxt.bbs.", stdout);
        return 0;
    }
    if (m.text.size() > m.textLimit()) m.text.resize(m.textLimit());
    cleanText(m.text, TextCleanUps{(cfg.mbOptions & kMbRemoveLf) != 0, (cfg.mbOptions & kMbRemoveSoftCr) != 0});

    // The date comes from the header's stamp, else from the DATE line, else from the stored post
    // time. The DATE line is taken out of the text in each case, even when the stamp makes it
    // unneeded.
    const auto stamp = hudsonStamp(h);
    if (stamp && timeToDate(m, stamp->messageTime) == 0) {
        takeKludge(m.text, kDateKludge);
    } else if (const auto packetDate = takeKludge(m.text, kDateKludge); packetDate && parsePacketDate(*packetDate, m)) {
        // The packet's own date text, kept by the writer when the subject had no room for a stamp.
    } else {
        const auto date = parseHudsonDate(h.postTime, h.postDate);
        if (!date) {
            std::fputs("\r", stdout);
            logPrintf(LOG_MSGBASE, "Bad date in message base: message #%u in board #%u -> Skipped", unsigned(h.msgNum),
                      unsigned(h.board));
            return -1;
        }
        setPostDate(w, m, *date);
    }
    // Only a caller asking for stored messages gets one with this flag.
    if (mode != kHudsonReadStored && (flagsKludgeBits(m.text) & kFlagsLok)) return -1;
    if (!netmail) {
        unhideSeenBy(m.text);
        return h.board;
    }
    netmailAddressing(cfg, m, h);
    if (mode == kHudsonReadStored) return h.board;
    // Netmail lying in the board of the very aka it is addressed to has arrived, so it is not
    // handed out again. The comparison needs the full address and so must follow
    // netmailAddressing.
    for (int a = 0; a < kAkaCount; ++a)
        if (cfg.akaList[a].address.zone != 0 && cfg.netmailBoard[a] == h.board &&
            m.destination == cfg.akaList[a].address)
            return -1;
    return h.board;
}

// Needs a preceding hudsonReadRecord. message supplies the time for the stamp and, with
// kMbUpdateTextAfterScan, the new text. Returns 0 on success, 1 on failure.
int hudsonMarkSent(HudsonBase& base, const MessageRecord& message) {
    HudsonWriterState& w = base.writer();
    const ConfigRecord& cfg = base.config();
    if (!w.open || w.lastRead < 0) return 1;
    if (hudsonLockInfo(base) != 0) return 1;
    // Other programs may have changed msginfo.bbs since the base was opened; the commit below must not undo that.
    if (std::memcmp(&w.working, &w.committed, sizeof w.working) == 0)
        w.working = w.committed = readHudsonInfo(hudsonInfoFile(base));
    const uint32_t n = static_cast<uint32_t>(w.lastRead);
    HudsonHeader h;
    // Read afresh under the lock, because another program may have changed the header since the
    // message was read.
    if (!readHeader(w, n, h)) {
        hudsonUnlockInfo(base);
        return 1;
    }
    // With both bits gone isOutgoing is false, so the next scan passes the message by.
    h.msgAttr &= static_cast<uint8_t>(~(kHudsonUnmovedNetmail | kHudsonUnmovedEchomail));
    if (isNetmailBoard(cfg, h.board)) {
        h.netAttr |= kHudsonSent;
        // Deleting means header bit, both index entries and the counts together. The test for the
        // deleted bit keeps a message from being taken off the counts twice.
        if ((h.netAttr & kHudsonKillSent) && !(h.msgAttr & kHudsonDeleted)) {
            h.msgAttr |= kHudsonDeleted;
            const HudsonIndex index{-1, h.board};
            HudsonToIndex to{};
            setDeletedToIndex(to);
            if (!w.index.writeFullyAt(&index, sizeof index, int64_t{n} * 3) ||
                !w.toIndex.writeFullyAt(&to, sizeof to, int64_t{n} * 36))
                fatalExit(kExitFileError, "Can't open message base files for update");
            if (h.board >= 1 && h.board <= kHudsonBoards) {
                // The locked file is the truth; the writer's copies follow it so that its commit keeps the change.
                HudsonInfo info = readHudsonInfo(hudsonInfoFile(base));
                --info.totalMsgs;
                --hudsonBoardCount(info, h.board);
                if (!writeHudsonInfo(hudsonInfoFile(base), info))
                    fatalExit(kExitFileError, "Can't open message base files for update");
                w.working = w.committed = info;
            }
        }
    }
    // The stamp lies in the unused end of the subject field, so a longer subject leaves no room
    // for it. A stored time already there is kept; otherwise the start of the run is used.
    if (h.subject[0] <= kHudsonStampMaxSubject) {
        const auto old = hudsonStamp(h);
        const int64_t t =
            dateToTime(message.year, message.month, message.day, message.hour, message.minute, message.second);
        setHudsonStamp(h, static_cast<uint32_t>(t), old ? old->storedTime : static_cast<uint32_t>(base.runStart()));
    }
    if (cfg.mbOptions & kMbUpdateTextAfterScan) {
        uint16_t startRec = 0;
        uint16_t numRecs = 0;
        // The new text is appended and the old left alone. The header is turned to it only after
        // flush and commit succeed, so a failure before that leaves the header on the old text.
        if (hudsonAppendText(base, hudsonStoredText(message, StoredAreaLine::drop), startRec, numRecs) != 0 ||
            hudsonFlush(base) != 0 || hudsonCommit(base, HudsonFiles::real) != 0) {
            hudsonUnlockInfo(base);
            return 1;
        }
        h.startRec = startRec;
        h.numRecs = numRecs;
    }
    const bool ok = w.header.writeFullyAt(&h, sizeof h, int64_t{n} * int64_t{sizeof h});
    hudsonUnlockInfo(base);
    return ok ? 0 : 1;
}

// If a file can't be opened, saved_ stays empty, the base keeps its own state and the destructor
// does nothing.
HudsonReadOnlyFiles::HudsonReadOnlyFiles(HudsonBase& base) : base_(base) {
    HudsonWriterState view;
    File info;
    if (!info.open(hudsonFileName(base, kHudsonInfoName, HudsonFiles::real), kOpenRead) ||
        !view.header.open(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real), kOpenRead) ||
        !view.text.open(hudsonFileName(base, kHudsonTextName, HudsonFiles::real), kOpenRead) ||
        !view.index.open(hudsonFileName(base, kHudsonIndexName, HudsonFiles::real), kOpenRead))
        return;
    view.working = view.committed = readHudsonInfo(info);
    const auto records = [](File& file, int64_t size) {
        const int64_t bytes = openFileSize(file);
        // An empty or unreadable size gives 0 records, and a partial record at the end is not
        // counted.
        return bytes > 0 ? static_cast<uint32_t>(bytes / size) : 0;
    };
    view.textRecords = view.committedText = records(view.text, sizeof(HudsonTextRecord));
    view.headerRecords = view.committedHeaders = records(view.header, sizeof(HudsonHeader));
    view.indexRecords = view.committedIndexes = records(view.index, sizeof(HudsonIndex));
    view.files = HudsonFiles::real;
    view.open = true;
    view.dateSeconds = base.writer().dateSeconds;
    saved_ = std::make_unique<HudsonWriterState>(std::move(view));
    // From here on saved_ holds the base's own state, so the base must outlive this object.
    std::swap(base.writer(), *saved_);
}

HudsonReadOnlyFiles::~HudsonReadOnlyFiles() {
    if (!saved_) return;
    // Fetched before the swap, so that the run of seconds in setPostDate goes on from where the
    // view left it.
    const unsigned seconds = base_.writer().dateSeconds;
    std::swap(base_.writer(), *saved_);
    base_.writer().dateSeconds = seconds;
}
