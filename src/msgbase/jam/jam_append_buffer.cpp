/*
 * Gathers new JAM messages in memory per base and appends each base's batch to its text, header
 * and index files in one locked step. jamGather() stores a message with offsets relative to its
 * batch, jamFlushDue() decides by size whether to write, and flushLocked() turns the offsets into
 * file positions and assigns message numbers. The batches, their total size and the last failure
 * are shared through bases.gathered(). A batch leaves memory after its flush whether that worked
 * or not, so a failed one is not tried again.
 */
#include "msgbase/jam/jam_append_buffer.h"

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstring>
#include <utility>

#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_file_rollback.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_write.h"
#include "platform/directory.h"

namespace {

// Returns false so that a caller can log and give up in one statement.
bool writeFailed(const std::string& basePath, const File& file) {
    logPrintf(LOG_ALWAYS, "Error writing JAM base %s: %s", basePath.c_str(), file.errorText().c_str());
    return false;
}

// size must not be negative: -1 would turn into a huge unsigned value, and adding to it could wrap
// round to a small one that seems to fit. flushLocked() rejects negative sizes first.
bool fits(int64_t size, size_t adding) { return static_cast<uint64_t>(size) + adding <= kJamMaxFileSize; }

// Overwrites four bytes in place, so at + 4 must lie within bytes. memcpy is used because the
// position need not be aligned.
void putU32(std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); }

// The "<base path> <number>" lines of the flush's local messages for Scan, in one write; remembered for the
// roll-back.
bool listForScan(JamBases& bases, const std::string& basePath, const std::string& lines, File& list,
                 JamFileRollback& rollback) {
    std::string name = resolveExisting(bases.settings().messageBaseDir, "echomail.jam");
    if (!list.open(name, kOpenWrite | kOpenCreate | kOpenAppend)) return writeFailed(basePath, list);
    int64_t size = list.size();
    if (size < 0) return writeFailed(basePath, list);
    // Remembered before the write, so that a partly written list can be cut back too.
    rollback.remember(list, size);
    jamNoteListStart(bases, basePath, name, size);
    return list.writeFully(lines.data(), lines.size()) || writeFailed(basePath, list);
}

// The flush proper, with the byte-0 lock held. The messages are placed behind whatever the files hold now, so
// that another program's appends since our last flush stay.
bool flushLocked(JamBases& bases, JamOpenBase& base, JamGathered& g) {
    const std::string& path = base.path;
    JamBaseHeader baseHeader;
    // Read afresh under the lock, since another program may have changed the counters since the
    // base was opened.
    if (!jamReadBaseHeader(base.jhr, baseHeader)) return writeFailed(path, base.jhr);
    const int64_t jdtSize = base.jdt.size();
    const int64_t jhrSize = base.jhr.size();
    const int64_t jdxSize = base.jdx.size();
    if (jdtSize < 0 || jhrSize < 0 || jdxSize < 0) return writeFailed(path, jdtSize < 0 ? base.jdt : base.jhr);
    // Message numbers are derived from the index length, so a broken record at the end would put
    // the new index records out of step.
    if (jdxSize % sizeof(JamIndexRecord) != 0) {
        logPrintf(LOG_ALWAYS, "JAM index of %s is damaged: %" PRId64 " bytes is no whole number of records",
                  path.c_str(), jdxSize);
        return false;
    }
    const size_t indexBytes = g.index.size() * sizeof(JamIndexRecord);
    // Checked for all three files before the first write, so a full base is refused with nothing
    // appended.
    if (!fits(jdtSize, g.text.size()) || !fits(jhrSize, g.headers.size()) || !fits(jdxSize, indexBytes)) {
        logPrintf(LOG_ALWAYS, "JAM base %s is full (4 GB)", path.c_str());
        return false;
    }

    // An index of 10 records and a baseMsgNum of 1 give the first new message number 11 and the
    // next one 12.
    const uint32_t firstNumber = static_cast<uint32_t>(jdxSize / sizeof(JamIndexRecord)) + baseHeader.baseMsgNum;
    std::vector<JamPlannedAppend> planned;
    planned.reserve(g.messages.size());
    std::string lines;
    for (size_t i = 0; i < g.messages.size(); ++i) {
        const JamGatheredMessage& m = g.messages[i];
        const uint32_t number = firstNumber + static_cast<uint32_t>(i);
        // Batch offsets become file positions here: a header at 300 in the batch, with 5000 bytes
        // already in the file, lands at 5300. The number and text position are patched into the
        // gathered header bytes, the header position into the index record.
        const int64_t jhrAt = jhrSize + static_cast<int64_t>(m.headerAt);
        const int64_t jdtAt = jdtSize + static_cast<int64_t>(m.textAt);
        putU32(g.headers, m.headerAt + offsetof(JamMessageHeader, messageNumber), number);
        putU32(g.headers, m.headerAt + offsetof(JamMessageHeader, offset), static_cast<uint32_t>(jdtAt));
        g.index[i].hdrOffset = static_cast<uint32_t>(jhrAt);
        planned.push_back({path, jhrAt, jdtAt, jdxSize + static_cast<int64_t>(i * sizeof(JamIndexRecord)), m.headerSize,
                           m.textSize, number, m.msgIdCrc});
        if (m.listed) lines += path + " " + std::to_string(number) + "\r\n";
    }

    const JamBaseMark before{path, jhrSize, jdtSize, jdxSize, {}, 0, baseHeader.activeMsgs, baseHeader.modCounter};
    // Comes before the first write to the base, so giving up here leaves its files as they were.
    if (!jamNoteFlushStart(bases, before, planned)) return false;

    File list;  // outlives the roll-back that may cut it
    // Each return before commit() leaves the files to the roll-back, which has their old sizes.
    JamFileRollback rollback(bases.gathered().cutBackFailed);
    rollback.remember(base.jdt, jdtSize);
    rollback.remember(base.jhr, jhrSize);
    rollback.remember(base.jdx, jdxSize);
    // Listed for Scan first: a stop after the index would otherwise leave a local message that Scan never sends,
    // while a listed number without its message is passed over (or found sent) by Scan.
    if (!lines.empty() && !listForScan(bases, path, lines, list, rollback)) return false;
    // Text, headers, index: a reader following the index never meets a message that is not whole.
    if (!base.jdt.writeFullyAt(g.text.data(), g.text.size(), jdtSize)) return writeFailed(path, base.jdt);
    if (!base.jhr.writeFullyAt(g.headers.data(), g.headers.size(), jhrSize)) return writeFailed(path, base.jhr);
    if (!base.jdx.writeFullyAt(g.index.data(), indexBytes, jdxSize)) return writeFailed(path, base.jdx);

    const auto count = static_cast<uint32_t>(g.messages.size());
    JamBaseHeader updated = baseHeader;
    updated.activeMsgs += count;
    updated.modCounter += count;  // one per message, as when each was written alone
    if (!jamWriteBaseHeader(base.jhr, updated)) {
        writeFailed(path, base.jhr);
        // The base header is overwritten in place, so cutting the files to their old length would
        // not bring it back; the old copy is written again. If that fails too, cutBackFailed
        // records it.
        if (!jamWriteBaseHeader(base.jhr, baseHeader)) bases.gathered().cutBackFailed = true;
        return false;
    }
    rollback.commit();
    // Updated only once the whole batch is written, so the copy in memory does not run ahead of
    // the file.
    base.header = updated;
    const JamBaseMark after{path,
                            jhrSize + static_cast<int64_t>(g.headers.size()),
                            jdtSize + static_cast<int64_t>(g.text.size()),
                            jdxSize + static_cast<int64_t>(indexBytes),
                            {},
                            list ? list.size() : -1,
                            updated.activeMsgs,
                            updated.modCounter};
    jamNoteAppended(bases, after, count);
    return true;
}

// A flush no caller saw failed: the next one to look reports it.
bool takeEarlierFailure(JamGatherState& state) { return std::exchange(state.failed, false); }

void forget(JamGatherState& state, std::map<std::string, JamGathered>::iterator found) {
    // The size has to be taken off before erase destroys the batch. It still matches what
    // jamGather() added, because flushing patches the buffers without changing their length.
    state.bytes -= found->second.bytes();
    state.bases.erase(found);
}

}  // namespace

size_t jamGather(JamBases& bases, const std::string& basePath, const JamMessageHeader& header,
                 const std::string& subfields, const std::string& text, uint32_t toCrc, MessageSource source) {
    JamGatherState& state = bases.gathered();
    JamGathered& g = state.bases[basePath];
    const size_t before = g.bytes();
    const auto headerSize = static_cast<uint32_t>(sizeof header + subfields.size());
    // The offsets are taken before the bytes are appended, so they point at this message's start.
    // textSize comes from header.txtLen while the next textAt follows the real length of text, so
    // the two must agree.
    g.messages.push_back(
        {g.headers.size(), g.text.size(), headerSize, header.txtLen, header.msgIdCrc, source == MessageSource::local});
    g.headers.append(reinterpret_cast<const char*>(&header), sizeof header);
    g.headers += subfields;
    g.text += text;
    // hdrOffset stays 0 until the flush knows the end of the header file. index and messages grow
    // together, and entry i of both is the same message.
    g.index.push_back({toCrc, 0});
    const size_t after = g.bytes();
    // Adding the difference works for a new base and for one already gathering: from 100 to 400
    // bytes adds 300 to the total.
    state.bytes += after - before;
    return after;
}

bool jamFlushOpenBase(JamBases& bases, JamOpenBase& base) {
    JamGatherState& state = bases.gathered();
    auto found = state.bases.find(base.path);
    if (found == state.bases.end()) return true;
    bool ok = jamHeaderLock(bases, base.jhr);
    if (ok) {
        ok = flushLocked(bases, base, found->second);
        // Saved before the unlock, which may change errno.
        if (!ok) state.failedError = errno;
        jamHeaderUnlock(bases, base.jhr);
    } else {
        state.failedError = errno;
    }
    if (!ok) state.failedBase = base.path;
    forget(state, found);
    return ok;
}

bool jamFlushBase(JamBases& bases, const std::string& basePath) {
    JamGatherState& state = bases.gathered();
    auto found = state.bases.find(basePath);
    if (found == state.bases.end()) return true;
    // Reopened when another program replaced the files meanwhile.
    if (!bases.open(basePath)) {
        state.failedBase = basePath;
        state.failedError = errno;
        // A base that cannot be opened loses its batch as well; otherwise the loop in
        // jamFlushAppends() would meet it again without end.
        forget(state, found);
        return false;
    }
    return jamFlushOpenBase(bases, bases.current());
}

// Without tracking, the base is flushed on each call. With bounds of 100 per base and 300 in
// total, a base at 100 is flushed alone, while one at 40 with 310 gathered overall flushes all
// bases.
bool jamFlushDue(JamBases& bases, const std::string& basePath, size_t gathered) {
    JamGatherState& state = bases.gathered();
    bool ok = true;
    if (!jamTracking(bases) || gathered >= state.bounds.perBase)
        ok = jamFlushBase(bases, basePath);
    else if (state.bytes >= state.bounds.total)
        ok = jamFlushAppends(bases);
    // takeEarlierFailure stands first so that the flag is cleared even when ok is already false.
    return !takeEarlierFailure(state) && ok;
}

bool jamFlushAppends(JamBases& bases) {
    JamGatherState& state = bases.gathered();
    bool ok = true;
    while (!state.bases.empty()) {
        // Copied, because flushing erases the map entry that owns this key. That erasure also ends
        // the loop, and a failed base does not keep the others from being written.
        const std::string path = state.bases.begin()->first;
        if (!jamFlushBase(bases, path)) ok = false;
    }
    return !takeEarlierFailure(state) && ok;
}

// Discards the batches unwritten, along with a failure not yet reported; failedBase and
// failedError keep their last values.
void jamDropGathered(JamBases& bases) {
    JamGatherState& state = bases.gathered();
    state.bases.clear();
    state.bytes = 0;
    state.failed = false;
}
