/*
 * Decides for every message header whether the message stays, on which board, and with which
 * number and reply links, without changing a file. A first pass reads the headers in chunks and
 * adds one entry per header to the shared state, while claiming text records and adjusting the
 * board counts as messages go. A second step works in memory on those entries: it assigns new
 * numbers if asked, then builds the reply chains from the numbers and subject keys. The steps have
 * to run in that order, since the second relies on the verdicts of the first. Small helpers for
 * progress lines, opening input and fatal file errors are here too.
 */
#include <cinttypes>
#include <cstdio>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "msgbase/hudson_maint/hudson_maint_state.h"
#include "msgbase/hudson_sort/hudson_reply_links.h"
#include "platform/clock.h"
#include "platform/file_handle.h"

namespace {

constexpr int64_t kDay = 86400;

bool inRange(unsigned board) { return board >= 1 && board <= kHudsonBoards; }

class Analysis {
public:
    Analysis(MaintState& state, File& text) : s_(state), text_(text) {}

    // Applies the requested operations to one header in a fixed order: move, undelete, date check,
    // delete or purge, recovery, and the text check last. Later steps see the board and the
    // deleted state that earlier ones left. An entry is added even for a deleted message, because
    // the rewrite pairs entries with headers by position.
    void header(const HudsonHeader& h) {
        MaintMessage& m = s_.messages.emplace_back();
        m.board = h.board;
        m.numRecs = h.numRecs;
        m.number = static_cast<uint16_t>(h.msgNum);
        bool deleted = (h.msgAttr & kHudsonDeleted) != 0;
        if (deleted) ++s_.counts.alreadyDeleted;
        if (s_.has(hudson_maint::kMoveBoard) && m.board == s_.request.board) {
            m.board = static_cast<uint8_t>(s_.request.toBoard);
            m.moved = true;
        }
        if (deleted && s_.has(hudson_maint::kUndelete) && (s_.request.board == 0 || m.board == s_.request.board)) {
            deleted = false;
            ++s_.counts.undeleted;
            // The active counts leave out deleted messages, so one that comes back has to be added
            // again.
            if (inRange(m.board)) ++hudsonBoardCount(s_.info, m.board);
        }
        const HudsonBoardSettings none;
        // Boards outside 1 to kHudsonBoards have no entry in the settings table and get default
        // settings instead of an index past its bounds.
        const HudsonBoardSettings& board = inRange(m.board) ? s_.request.boards[m.board] : none;
        if (s_.has(hudson_maint::kBadDates) && !deleted) {
            if (!inRange(m.board)) {
                // Set directly and not through remove(), because an invalid board number has no
                // count to lower.
                deleted = true;
                ++s_.counts.badBoard;
            } else if (!parseHudsonDate(h.postTime, h.postDate)) {
                deleted = remove(m.board);
                ++s_.counts.badDates;
            }
        }
        // A message on an invalid board is exempt from deletion and purging unless recovery is
        // requested.
        const bool leftAlone = !inRange(m.board) && !s_.has(hudson_maint::kRecover);
        if (!deleted && !leftAlone) {
            if (s_.has(hudson_maint::kDeleteBoard) && m.board == s_.request.board) {
                deleted = remove(m.board);
                ++s_.counts.deleted;
            } else if (s_.has(hudson_maint::kPurge) && purged(h, m.board, board)) {
                deleted = remove(m.board);
                ++s_.counts.deleted;
            }
        }
        if (!deleted && s_.has(hudson_maint::kRecover) && board.uses == 0) {
            ++s_.counts.recovered;
            if (const uint16_t recovery = s_.recoveryBoard()) {
                // The count belongs to the old board, so it is lowered before m.board is
                // overwritten.
                if (inRange(m.board)) lowerCount(m.board);
                m.board = static_cast<uint8_t>(recovery);
                m.moved = true;
            } else {
                deleted = inRange(m.board) ? remove(m.board) : true;
            }
        }
        if (!deleted) keep(h, m);
    }

private:
    void lowerCount(unsigned board) {
        uint16_t& count = hudsonBoardCount(s_.info, static_cast<int>(board));
        // The count may come from a stale msginfo.bbs; stopping at 0 keeps the unsigned value from
        // wrapping to 65535.
        if (count > 0) --count;
    }
    // Returns true so that a caller can drop the message and lower its board's count in one
    // assignment.
    bool remove(unsigned board) {
        lowerCount(board);
        return true;
    }

    // The time a message's age is counted from: its stamp, else its PostDate and PostTime, else now.
    int64_t ageTime(const HudsonHeader& h, const HudsonBoardSettings& board) {
        const int64_t start = s_.request.startTime;
        if (const std::optional<HudsonStamp> stamp = hudsonStamp(h)) {
            // A message dated more than a day after the start of the run is aged by its stored
            // time; by its own date it would hardly ever reach a limit in days.
            const bool arrival = (board.options & kAreaArrivalDate) != 0 || stamp->messageTime > start + kDay;
            return arrival ? stamp->storedTime : stamp->messageTime;
        }
        if (const std::optional<HudsonDate> d = parseHudsonDate(h.postTime, h.postDate)) {
            const int64_t t = dateToTime(d->year, d->month, d->day, d->hour, d->minute, 0);
            if (t >= 0) return t;
        }
        std::putchar('\n');
        logPrintf(LOG_ALWAYS, "Bad date in message base: message #%u in board #%u",
                  static_cast<unsigned>(static_cast<uint16_t>(h.msgNum)), static_cast<unsigned>(h.board));
        // An age of zero keeps the message as far as the limits in days go; the limit on the
        // number of messages can still remove it.
        return start;
    }

    bool purged(const HudsonHeader& h, unsigned boardNumber, const HudsonBoardSettings& board) {
        if (!inRange(boardNumber)) return false;
        // Messages numbered at or above the sysop's last-read value for the board are exempt from
        // every purge limit. The comparison uses the number in the header, not a new one. Without
        // sysopLastread the option has no effect.
        const bool keepSysop = (board.options & kAreaKeepSysop) != 0 && s_.sysopLastread &&
                               static_cast<uint16_t>(h.msgNum) >= (*s_.sysopLastread)[boardNumber - 1];
        if (keepSysop) return false;
        const int64_t age = ageTime(h, board);
        const int64_t start = s_.request.startTime;
        // Each removal lowers the count, so messages go in file order until the limit is met. With
        // a limit of 100 and 103 active, the first three that may go are removed and the fourth
        // sees 100 < 100, which is false.
        if (board.maxMsgs != 0 && board.maxMsgs < hudsonBoardCount(s_.info, static_cast<int>(boardNumber))) return true;
        // The comparison is strict: with a limit of 30 days, a message exactly 2592000 seconds old
        // stays.
        if (board.daysOld != 0 && age + board.daysOld * kDay < start) return true;
        return board.daysRcvd != 0 && (h.msgAttr & kHudsonReceived) && age + board.daysRcvd * kDay < start;
    }

    // A message that stays: its subject key for the reply chains, its text checked and claimed.
    void keep(const HudsonHeader& h, MaintMessage& m) {
        m.subjectCrc = hudsonSubjectKey(h);
        const uint32_t start = h.startRec;
        // A message without text needs no record (its StartRec may point at the end of the file).
        if (m.numRecs != 0 && (start >= s_.textRecords || start + m.numRecs > s_.textRecords)) return;
        // Has to come before the end is computed, so that records cut off here are not claimed and
        // can be dropped when packing.
        if (s_.has(hudson_maint::kFixTextLength)) fixTextLength(start, m);
        const uint32_t end = start + m.numRecs;
        // Checks the whole range before claiming any of it, so a refused message leaves no claims
        // behind. If one message holds records 10 to 12, a later one with 12 and 13 stays invalid
        // and 13 remains free.
        for (uint32_t r = start; r < end; ++r)
            if (s_.textUsed[r]) {
                ++s_.counts.crosslinked;
                return;
            }
        for (uint32_t r = start; r < end; ++r) s_.textUsed[r] = true;
        m.valid = true;
    }

    // A record shorter than a full one that is not the last ends the text there.
    void fixTextLength(uint32_t start, MaintMessage& m) {
        // The last record is not examined, as it may be short. With four records of which the
        // third is the first short one, k is 2 and the count becomes 3. A failed read leaves the
        // count as it was.
        for (uint32_t k = 0; k + 1 < m.numRecs; ++k) {
            uint8_t length = 0;
            if (!text_.readFullyAt(&length, 1, int64_t{start + k} * static_cast<int64_t>(sizeof(HudsonTextRecord))))
                return;
            if (length < kHudsonTextRecordChars) {
                m.numRecs = static_cast<uint16_t>(k + 1);
                ++s_.counts.badTextLength;
                return;
            }
        }
    }

    MaintState& s_;
    File& text_;
};

}  // namespace

// A configured number outside the valid boards counts as none.
uint16_t MaintState::recoveryBoard() const {
    const uint16_t board = request.config.recoveryBoard;
    return inRange(board) ? board : 0;
}

void maintProgress(const char* text) {
    std::puts(text);
    // Flushed so that the line shows before the long step it announces, even when output is
    // buffered.
    std::fflush(stdout);
}

File openMaintInput(const std::string& path, const char* failure) {
    File file;
    if (!file.open(path, kOpenRead)) fatalExit(kExitFileError, failure, fileFailureDetail(path, file.error()));
    return file;
}

void maintReadFailed(const std::string& path, int error) {
    fatalExit(kExitFileError, "Can't read the message base files", fileFailureDetail(path, error));
}

void maintWriteFailed(const std::string& path, int error) {
    fatalExit(kExitFileError, "Can't create purged/packed message files", fileFailureDetail(path, error));
}

// "# Messages" goes by the messages really there, not by msginfo.bbs, which may be stale.
void countActive(MaintState& state, File& headers, size_t count) {
    std::fill(std::begin(state.info.activeMsgs), std::end(state.info.activeMsgs), uint16_t{0});
    readInChunks<HudsonHeader>(headers, state.headerPath, count, kHudsonMaintChunk,
                               [&](size_t, std::span<const HudsonHeader> chunk) {
                                   for (const HudsonHeader& h : chunk)
                                       if (!(h.msgAttr & kHudsonDeleted) && inRange(h.board))
                                           ++hudsonBoardCount(state.info, h.board);
                               });
}

void analyseHudsonHeaders(MaintState& state) {
    maintProgress("Analyzing the message base...");
    File headers = openMaintInput(state.headerPath, "Can't open MsgHdr.bbs for update");
    File text;
    if (state.has(hudson_maint::kFixTextLength))
        text = openMaintInput(state.textPath, "Can't open MsgTxt.bbs for read-only");
    const int64_t count = headers.size() / static_cast<int64_t>(sizeof(HudsonHeader));
    if (count > static_cast<int64_t>(kHudsonMaintMaxHeaders))
        fatalPrintf(kExitFileError, "MsgHdr.bbs holds %" PRId64 " headers, more than the %zu a Hudson base can have",
                    count, kHudsonMaintMaxHeaders);
    // Purging compares against a board's full count, so this separate pass has to finish before
    // the first message is judged.
    if (state.has(hudson_maint::kPurge)) countActive(state, headers, static_cast<size_t>(count));
    state.messages.reserve(static_cast<size_t>(count));
    // One flag per text record, capped at the last record that a 16-bit start plus a 16-bit length
    // can reach.
    state.textUsed.assign(std::min(state.textRecords, kHudsonMaintMaxTextRecords), false);
    const bool yield = (state.request.config.genOptions & kGenTolvoMtAware) != 0;
    Analysis analysis(state, text);
    readInChunks<HudsonHeader>(headers, state.headerPath, static_cast<size_t>(count), kHudsonMaintChunk,
                               [&](size_t, std::span<const HudsonHeader> chunk) {
                                   for (const HudsonHeader& h : chunk) {
                                       if (yield) yieldProcessor();
                                       analysis.header(h);
                                   }
                               });
}

void numberAndLinkHudson(MaintState& state) {
    if (state.has(hudson_maint::kRenumber)) {
        const size_t limit = static_cast<size_t>(kHudsonMaxMsgNum);
        size_t next = 0;
        for (MaintMessage& m : state.messages) {
            // Messages that packing drops use up no number. Without packing they remain in the
            // file as deleted and are numbered like the rest.
            if (state.has(hudson_maint::kPack) && !m.valid) continue;
            if (++next > limit)
                fatalPrintf(kExitFileError, "More than %zu messages to number: pack the message base (/P)", limit);
            m.number = static_cast<uint16_t>(next);
        }
    }
    maintProgress("Updating reply-chains in memory...");
    std::vector<HudsonThreadEntry> threads(state.messages.size());
    for (size_t n = 0; n < threads.size(); ++n) {
        const MaintMessage& m = state.messages[n];
        // The links are built from the final numbers, which is why renumbering comes first.
        // Invalid messages are passed along flagged, so positions in threads and messages stay the
        // same for copying the links back.
        threads[n] = {static_cast<int16_t>(m.number), m.board, !m.valid, m.subjectCrc};
    }
    linkHudsonThreads(threads);
    for (size_t n = 0; n < threads.size(); ++n) {
        state.messages[n].prevReply = threads[n].prevReply;
        state.messages[n].nextReply = threads[n].nextReply;
    }
}
