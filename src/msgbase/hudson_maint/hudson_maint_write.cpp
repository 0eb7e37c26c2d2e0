/*
 * Writes the outcome of the analysis into work files: headers, two indexes, the message counts
 * and, when packing, the text. Each source header is paired by position with its analysis entry,
 * patched, and buffered together with its index records; the buffers go out after every chunk.
 * Packing rests on one table of claimed text records, which gives headers their new start and
 * selects the records to copy, so both agree. The old-to-new number map is filled along the way
 * for the later pointer update. Any failure to write ends the run.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/message/message_lines.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "msgbase/hudson_maint/hudson_maint_state.h"
#include "platform/file_handle.h"

namespace {

constexpr size_t kTextBlock = 4488;  // text records copied at a time
constexpr std::string_view kReceivedToText = "* Received *";

File createWork(const std::string& path) {
    File file;
    if (!file.open(path, kOpenWrite | kOpenCreate | kOpenTruncate)) maintWriteFailed(path, file.error());
    return file;
}

template <typename T>
void writeAll(File& file, const std::string& path, const std::vector<T>& records) {
    // A chunk in which packing keeps nothing leaves the buffer empty, and there is nothing to
    // write.
    if (!records.empty() && !file.writeFully(records.data(), records.size() * sizeof(T)))
        maintWriteFailed(path, file.error());
}

void closeWork(File& file, const std::string& path) {
    if (!file.close()) maintWriteFailed(path, file.error());
}

// The kept records' new places: how many used records lie before each one.
std::vector<uint32_t> usedBefore(const std::vector<bool>& used) {
    // For used records {yes, no, yes, yes} the result is {0, 1, 1, 2, 3}: record 2 moves to place
    // 1. The extra last entry holds the total and serves a start that points at the end of the
    // file.
    std::vector<uint32_t> before(used.size() + 1, 0);
    for (size_t r = 0; r < used.size(); ++r) before[r + 1] = before[r] + (used[r] ? 1 : 0);
    return before;
}

void stripSubject(HudsonHeader& h) {
    // The stamp is read before the subject is replaced and set again afterwards, so the message
    // keeps both its times.
    const std::optional<HudsonStamp> stamp = hudsonStamp(h);
    const std::string subject(hudsonText(h.subject));
    const std::string_view stripped = stripReplyPrefix(subject);
    if (stripped.size() == subject.size()) return;
    setHudsonText(h.subject, std::string(stripped));
    if (stamp) (void)setHudsonStamp(h, stamp->messageTime, stamp->storedTime);
}

class Rewrite {
public:
    Rewrite(const MaintState& state, MaintOutput& out) : s_(state), out_(out) {
        if (s_.has(hudson_maint::kPack)) before_ = usedBefore(s_.textUsed);
        // Zero marks an old number that no written message had; the pointer update fills these
        // gaps from the entry before.
        if (s_.has(hudson_maint::kRenumber)) out_.numberMap.assign(kHudsonMaintMapLast + 1, 0);
    }

    // Takes the header by value, so the patches stay out of the read buffer. A header that is kept
    // adds exactly one record to each of the three buffers, which keeps the indexes parallel to
    // the header file.
    void header(HudsonHeader h, const MaintMessage& m) {
        if (s_.has(hudson_maint::kPack) && !m.valid) return;
        if (s_.has(hudson_maint::kRenumber)) {
            // Needs the old number, so it has to run before msgNum is overwritten. Old numbers
            // from kHudsonMaintMapLast up share the last entry, where the latest message wins.
            out_.numberMap[std::min<uint16_t>(static_cast<uint16_t>(h.msgNum), kHudsonMaintMapLast)] = m.number;
            h.msgNum = static_cast<int16_t>(m.number);
        }
        h.board = m.board;
        if (m.moved) h.msgAttr &= static_cast<uint8_t>(~(kHudsonUnmovedNetmail | kHudsonUnmovedEchomail));
        h.numRecs = m.numRecs;
        h.prevReply = m.prevReply;
        h.nextReply = m.nextReply;
        // The attribute follows the verdict both ways: it is cleared for an undeleted message and
        // set for one that was purged or whose text was unusable.
        if (m.valid)
            h.msgAttr &= static_cast<uint8_t>(~kHudsonDeleted);
        else
            h.msgAttr |= kHudsonDeleted;
        if (s_.has(hudson_maint::kStripRe)) stripSubject(h);
        if (s_.has(hudson_maint::kPack)) {
            // The clamp covers messages without text, whose start was never checked and may lie
            // beyond the table.
            const uint32_t at = before_[std::min<size_t>(h.startRec, before_.size() - 1)];
            // Checked before the cast, because a larger position would be cut to 16 bits and point
            // at another message's text.
            if (at > kHudsonMaxTextRecords) maintWriteFailed(out_.text, EFBIG);
            h.startRec = static_cast<uint16_t>(at);
        }
        HudsonIndex& index = indexes_.emplace_back();
        // Without packing, a removed message keeps its place in the indexes, marked by -1, so that
        // later entries still line up with their headers.
        index.msgNum = m.valid ? h.msgNum : int16_t{-1};
        index.board = h.board;
        HudsonToIndex& to = toIndexes_.emplace_back();
        if (!m.valid)
            setDeletedToIndex(to);
        else if (h.msgAttr & kHudsonReceived)
            setHudsonText(to.whoTo, kReceivedToText);
        else
            std::memcpy(to.whoTo, h.whoTo, sizeof to.whoTo);
        // Messages on an invalid board are written but not counted, as they have no board count.
        if (m.valid && h.board >= 1 && h.board <= kHudsonBoards) count(h);
        headers_.push_back(h);
    }

    void flush(File& headers, File& index, File& toIndex) {
        writeAll(headers, out_.headers, headers_);
        writeAll(index, out_.index, indexes_);
        writeAll(toIndex, out_.toIndex, toIndexes_);
        // Added up before the buffers are cleared, as their size is the only record of how many
        // headers this chunk kept.
        out_.newHeaders += static_cast<uint32_t>(headers_.size());
        headers_.clear();
        indexes_.clear();
        toIndexes_.clear();
    }

private:
    void count(const HudsonHeader& h) {
        HudsonInfo& info = out_.newInfo;
        const uint16_t number = static_cast<uint16_t>(h.msgNum);
        ++hudsonBoardCount(info, h.board);
        // The first message sets both bounds, which is why totalMsgs is raised last. Numbers 7, 3,
        // 9 give a low of 7, 3, 3 and a high of 7, 7, 9.
        if (info.totalMsgs == 0 || number < info.lowMsg) info.lowMsg = number;
        if (info.totalMsgs == 0 || number > info.highMsg) info.highMsg = number;
        ++info.totalMsgs;
    }

    const MaintState& s_;
    MaintOutput& out_;
    std::vector<uint32_t> before_;
    std::vector<HudsonHeader> headers_;
    std::vector<HudsonIndex> indexes_;
    std::vector<HudsonToIndex> toIndexes_;
};

void packText(const MaintState& state, MaintOutput& out) {
    maintProgress("Writing msgtxt.bbs...");
    File from = openMaintInput(state.textPath, "Can't open MsgTxt.bbs for read-only");
    File to = createWork(out.text);
    std::vector<HudsonTextRecord> kept;
    readInChunks<HudsonTextRecord>(from, state.textPath, state.textUsed.size(), kTextBlock,
                                   [&](size_t first, std::span<const HudsonTextRecord> block) {
                                       kept.clear();
                                       // Copies claimed records in their old order, the order the
                                       // start positions in the headers were computed from.
                                       for (size_t i = 0; i < block.size(); ++i)
                                           if (state.textUsed[first + i]) kept.push_back(block[i]);
                                       writeAll(to, out.text, kept);
                                       out.newTextRecords += static_cast<uint32_t>(kept.size());
                                   });
    closeWork(to, out.text);
}

}  // namespace

void writeHudsonWorkFiles(const MaintState& state, MaintOutput& out) {
    maintProgress("Writing MsgHdr.bbs and index files...");
    File source = openMaintInput(state.headerPath, "Can't open MsgHdr.bbs for update");
    File headers = createWork(out.headers);
    File index = createWork(out.index);
    File toIndex = createWork(out.toIndex);
    Rewrite rewrite(state, out);
    readInChunks<HudsonHeader>(source, state.headerPath, state.messages.size(), kHudsonMaintChunk,
                               [&](size_t first, std::span<const HudsonHeader> chunk) {
                                   for (size_t i = 0; i < chunk.size(); ++i)
                                       rewrite.header(chunk[i], state.messages[first + i]);
                                   rewrite.flush(headers, index, toIndex);
                               });
    closeWork(headers, out.headers);
    closeWork(index, out.index);
    closeWork(toIndex, out.toIndex);
    if (state.has(hudson_maint::kPack)) packText(state, out);
    // Comes after the header pass, because the counts are complete only when every header has been
    // through it.
    File info = createWork(out.info);
    if (!info.writeFully(&out.newInfo, sizeof out.newInfo)) maintWriteFailed(out.info, info.error());
    closeWork(info, out.info);
}
