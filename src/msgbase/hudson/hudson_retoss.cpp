/*
 * Walks the index of the open base in chunks, reads each live bad-board message through
 * hudsonReadRecord and hands it to the caller's toss. A kept message stays, a failure ends the
 * run, and a moved one is committed in its new place, then marked deleted and committed again. New
 * copies and deletions go through the same writer state, so both change the working counts that a
 * commit takes over.
 */
#include "msgbase/hudson/hudson_retoss.h"

#include <cstdio>
#include <vector>

#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "config/config_record.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/hudson/hudson_writer_state.h"

namespace {

constexpr size_t kIndexChunk = 1024;
constexpr std::string_view kSourceKludge = "\x01TOLVO SRC: ";
constexpr std::string_view kDestinationKludge = "\x01TOLVO DEST: ";

// Marks header record n deleted in all three files and takes it out of the counts.
bool deleteFromBadBoard(HudsonWriterState& w, uint32_t n, int16_t number, uint16_t board) {
    HudsonHeader h;
    if (!w.header.readFullyAt(&h, sizeof h, int64_t{n} * int64_t{sizeof h})) return false;
    h.msgAttr |= kHudsonDeleted;
    const HudsonIndex index{-1, h.board};
    HudsonToIndex to{};
    setDeletedToIndex(to);
    // Record n was already in the files when the run began, so these writes go in place and leave
    // the append positions alone. A failed write returns before the counts change.
    if (!w.toIndex.writeFullyAt(&to, sizeof to, int64_t{n} * 36) ||
        !w.index.writeFullyAt(&index, sizeof index, int64_t{n} * 3) ||
        !w.header.writeFullyAt(&h, sizeof h, int64_t{n} * int64_t{sizeof h}))
        return false;
    HudsonInfo& info = w.working;
    // The limits move by one number without a search for the next live message: with 5 deleted as
    // the lowest and 9 next, lowMsg becomes 6.
    if (info.lowMsg == number) info.lowMsg = static_cast<uint16_t>(number + 1);
    if (info.highMsg == number) info.highMsg = static_cast<uint16_t>(number - 1);
    --info.totalMsgs;
    if (board >= 1 && board <= kHudsonBoards) --hudsonBoardCount(info, board);
    return true;
}

}  // namespace

void removeBadBoardKludges(MessageRecord& message) {
    takeKludge(message.text, "\x01TOLVO BAD");
    takeKludge(message.text, "\x01TOLVO SRC:");
    takeKludge(message.text, "\x01TOLVO DEST:");
}

int retossBadBoard(HudsonBase& base, MessageRecord& message, const RetossHandlers& handlers) {
    HudsonWriterState& w = base.writer();
    const uint16_t badBoard = base.config().badBoard;
    if (!w.open || badBoard == 0) return 0;
    // Only the entries there at the start: copies written now go behind them.
    const uint32_t entries = w.indexRecords;
    int moved = 0;
    bool failed = false;
    bool ended = false;
    std::vector<HudsonIndex> chunk(kIndexChunk);
    for (uint32_t at = 0; at < entries && !failed && !ended; at += kIndexChunk) {
        const uint32_t count = std::min<uint32_t>(kIndexChunk, entries - at);
        if (!w.index.readFullyAt(chunk.data(), count * sizeof(HudsonIndex), int64_t{at} * 3)) break;
        for (uint32_t i = 0; i < count && !failed; ++i) {
            if (chunk[i].board != badBoard || chunk[i].msgNum < 0) continue;
            const uint32_t n = at + i;
            const int board = hudsonReadRecord(base, n, message, kHudsonReadRetoss);
            if (board == 0) {  // no header behind the index entry
                ended = true;
                break;
            }
            if (board < 0) continue;
            std::printf("(%d) ", chunk[i].msgNum);
            std::fflush(stdout);
            // Both addresses are taken out of the text before the toss, because message is passed
            // by reference and removeBadBoardKludges would delete the lines they come from.
            BadBoardMessage bad{message, chunk[i].msgNum, kludgeAddress(message.text, kSourceKludge),
                                kludgeAddress(message.text, kDestinationKludge)};
            const RetossResult result = handlers.toss(bad);
            if (result == RetossResult::Failed) {
                failed = true;
                break;
            }
            if (result == RetossResult::Keep) continue;
            // The new copy is made permanent before the old one goes, so a failure can only leave both.
            const bool outbound = hudsonFlush(base) == 0 && (!handlers.closeOutbound || handlers.closeOutbound());
            if (!outbound || hudsonCommit(base, HudsonFiles::real) != 0) {
                failed = true;
                break;
            }
            if (!deleteFromBadBoard(w, n, bad.msgNum, badBoard) || hudsonCommit(base, HudsonFiles::real) != 0) {
                failed = true;
                break;
            }
            ++moved;
        }
    }
    // With nothing moved, the carriage return lets the next output overwrite the numbers printed
    // above.
    std::fputs(moved > 0 ? "\n" : "\r", stdout);
    // A failure hides the count, but the messages moved before it stay moved, as each had its own
    // commits.
    return failed ? -1 : moved;
}
