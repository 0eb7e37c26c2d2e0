#include "msgbase/jam/jam_commit.h"

#include <algorithm>
#include <utility>

#include "common/run/logging.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_lock.h"
#include "platform/file_ops.h"

namespace {

bool syncBase(JamBases& bases, const JamTrackedBase& base, FileSyncs& syncs) {
    const std::string& path = base.current.basePath;
    // Through the files we appended to while they are open: no name to look up again.
    if (JamOpenBase* open = bases.find(path)) {
        if (!syncs.fileData(open->jhr) || !syncs.fileData(open->jdt) || !syncs.fileData(open->jdx)) return false;
    } else {
        for (const char* extension : {kJamExtHeader, kJamExtText, kJamExtIndex})
            if (!syncs.fileData(jamFileName(path, extension))) return false;
    }
    if (!base.current.listPath.empty() && base.current.listSize != base.committed.listSize &&
        !syncs.fileData(base.current.listPath))
        return false;
    return !base.wasNew || syncs.directoryOf(jamFileName(path, kJamExtHeader));
}

bool cutFile(File& file, int64_t size) {
    const int64_t now = file.size();
    return now >= 0 && (now <= size || file.truncate(size));
}

// Cuts the open base to mark; messages is how many of ours lie beyond it, or -1 to take the mark's count.
bool cutOpenBase(JamBases& bases, JamOpenBase& base, const JamBaseMark& mark, int64_t messages) {
    if (!jamHeaderLock(bases, base.jhr)) return false;
    JamBaseHeader header;
    bool ok = jamReadBaseHeader(base.jhr, header) && cutFile(base.jdt, mark.jdtSize) &&
              cutFile(base.jdx, mark.jdxSize) && cutFile(base.jhr, mark.jhrSize);
    if (ok) {
        if (messages < 0)
            header.activeMsgs = mark.activeMsgs;
        else
            header.activeMsgs = header.activeMsgs >= messages ? header.activeMsgs - static_cast<uint32_t>(messages) : 0;
        ++header.modCounter;
        ok = jamWriteBaseHeader(base.jhr, header);
    }
    jamHeaderUnlock(bases, base.jhr);
    if (ok && !mark.listPath.empty()) {
        File list;
        ok = list.open(mark.listPath, kOpenWrite) && cutFile(list, mark.listSize);
    }
    return ok;
}

bool sameExtent(JamOpenBase& base, const JamBaseMark& mark) {
    return base.jhr.size() == mark.jhrSize && base.jdt.size() == mark.jdtSize && base.jdx.size() == mark.jdxSize;
}

// The header at the planned place is the one we planned (written, whether or not its index record followed).
bool isOurHeader(JamOpenBase& base, const JamPlannedAppend& a, JamMessageHeader& header) {
    if (!jamReadHeaderOnly(base.jhr, static_cast<uint64_t>(a.jhrOffset), header)) return false;
    return jamHasSignature(header.signature) && header.offset == a.jdtOffset && header.txtLen == a.textSize &&
           header.messageNumber == a.messageNumber && header.msgIdCrc == a.msgIdCrc &&
           sizeof header + header.subfieldLen == a.headerSize;
}

bool isIndexed(JamOpenBase& base, const JamPlannedAppend& a) {
    JamIndexRecord index{};
    return base.jdx.readFullyAt(&index, sizeof index, a.jdxOffset) && index.hdrOffset == a.jhrOffset;
}

// Our append is whole: its index record points at a header that is the one we planned.
bool isOurs(JamOpenBase& base, const JamPlannedAppend& a, JamMessageHeader& header) {
    return isIndexed(base, a) && isOurHeader(base, a, header);
}

// Where the index ends after those of our appends found whole. Every append writes its index record last but the
// base header: an index longer than that holds another program's messages, while shorter files beyond the mark
// are only what a kill left of ours.
int64_t ourIndexEnd(JamOpenBase& base, const JamBaseMark& mark, std::span<const JamPlannedAppend> ours) {
    int64_t end = mark.jdxSize;
    for (const JamPlannedAppend& a : ours) {
        JamMessageHeader header{};
        if (!isOurs(base, a, header)) break;
        end = a.jdxOffset + static_cast<int64_t>(sizeof(JamIndexRecord));
    }
    return end;
}

// The header and text files end within what our appends planned: a program that rewrote a header of its own
// moves it behind the others and points its index record there, so the index keeps its length while the header
// file grows beyond ours; cutting back would take that header.
bool endsWithinOurs(JamOpenBase& base, const JamBaseMark& mark, std::span<const JamPlannedAppend> ours) {
    int64_t jhrEnd = mark.jhrSize, jdtEnd = mark.jdtSize;
    for (const JamPlannedAppend& a : ours) {
        jhrEnd = std::max(jhrEnd, a.jhrOffset + static_cast<int64_t>(a.headerSize));
        jdtEnd = std::max(jdtEnd, a.jdtOffset + static_cast<int64_t>(a.textSize));
    }
    const int64_t jhr = base.jhr.size(), jdt = base.jdt.size();
    return jhr >= 0 && jdt >= 0 && jhr <= jhrEnd && jdt <= jdtEnd;
}

// Another program appended after our last commit: its messages stay, ours are marked deleted, so that the packet
// tossed again stores them once. A header of ours whose index record a kill kept from being written is marked too:
// readers that walk the headers would see it.
bool keepOthers(JamBases& bases, JamOpenBase& base, const JamBaseMark& mark, std::span<const JamPlannedAppend> ours,
                JamCutBackResult& result) {
    if (!jamHeaderLock(bases, base.jhr)) return false;
    bool ok = true;
    int64_t jdxEnd = mark.jdxSize;
    uint32_t counted = 0;  // of those marked, the ones the base header counts
    for (const JamPlannedAppend& a : ours) {
        JamMessageHeader header{};
        if (!isOurHeader(base, a, header)) continue;
        const bool indexed = isIndexed(base, a);
        if (indexed) jdxEnd = a.jdxOffset + static_cast<int64_t>(sizeof(JamIndexRecord));
        if (header.attribute & kJamAttrDeleted) continue;
        header.attribute |= kJamAttrDeleted;
        if (!jamWriteHeaderOnly(base.jhr, static_cast<uint64_t>(a.jhrOffset), header)) {
            ok = false;
            break;
        }
        ++result.ownDeleted;
        if (indexed) ++counted;
    }
    JamBaseHeader baseHeader;
    if (ok && result.ownDeleted != 0) {
        ok = jamReadBaseHeader(base.jhr, baseHeader);
        if (ok) {
            baseHeader.activeMsgs -= std::min(baseHeader.activeMsgs, counted);
            ++baseHeader.modCounter;
            ok = jamWriteBaseHeader(base.jhr, baseHeader);
        }
    }
    jamHeaderUnlock(bases, base.jhr);
    const int64_t jdx = base.jdx.size();
    if (jdx > jdxEnd) result.othersKept = static_cast<uint32_t>((jdx - jdxEnd) / sizeof(JamIndexRecord));
    return ok;
}

}  // namespace

void jamTrackAppends(JamBases& bases, CommitMode commitMode, JamFirstTouch firstTouch, JamAppendNote appendNote) {
    JamAppendTracker& t = bases.appends();
    t.on = true;
    t.commitMode = commitMode;
    t.firstTouch = std::move(firstTouch);
    t.appendNote = std::move(appendNote);
    t.bases.clear();
}

void jamStopTracking(JamBases& bases) {
    if (!jamFlushAppends(bases)) logMessage("Can't write the JAM messages gathered at the end of the toss", LOG_ALWAYS);
    bases.appends() = JamAppendTracker{};
}

bool jamTracking(JamBases& bases) { return bases.appends().on; }

std::vector<JamBaseMark> jamPendingMarks(JamBases& bases) {
    std::vector<JamBaseMark> marks;
    for (const auto& [path, base] : bases.appends().bases)
        if (base.pending) marks.push_back(base.current);
    return marks;
}

bool jamSyncAppended(JamBases& bases, FileSyncs& syncs) {
    const JamAppendTracker& t = bases.appends();
    if (t.commitMode == CommitMode::quick) return true;
    for (const auto& [path, base] : t.bases)
        if (base.pending && !syncBase(bases, base, syncs)) return false;
    return true;
}

void jamCommitAppends(JamBases& bases) {
    for (auto& [path, base] : bases.appends().bases) {
        if (!base.pending) continue;
        base.committed = base.current;
        base.appended = 0;
        base.pending = false;
        base.wasNew = false;
    }
}

bool jamRollBackAppends(JamBases& bases) {
    // A failed flush that could not cut its own files back left them beyond every mark.
    bool ok = !std::exchange(bases.gathered().cutBackFailed, false);
    jamDropGathered(bases);
    for (auto& [path, base] : bases.appends().bases) {
        if (!base.pending) continue;
        bool restored = bases.open(path) != nullptr;
        JamOpenBase& open = bases.current();
        // Another program appended behind us: cutting would take its messages too.
        if (restored && !sameExtent(open, base.current)) {
            logPrintf(LOG_ALWAYS, "JAM base %s was changed meanwhile; the messages of the failed packet stay",
                      path.c_str());
            restored = false;
        } else if (restored) {
            restored = cutOpenBase(bases, open, base.committed, base.appended);
        }
        if (!restored) ok = false;
        base.current = base.committed;
        base.appended = 0;
        base.pending = false;
    }
    bases.closeOpenFiles();
    return ok;
}

JamCutBackResult jamCutBack(JamBases& bases, const JamBaseMark& mark, std::span<const JamPlannedAppend> ours) {
    JamCutBackResult result;
    if (!jamFlushAppends(bases) || !bases.open(mark.basePath)) {
        result.ok = false;
        return result;
    }
    JamOpenBase& open = bases.current();
    // A recovery killed after cutting the files but before the header: the header is written again.
    if (sameExtent(open, mark) && open.header.activeMsgs != mark.activeMsgs) {
        result.ok = cutOpenBase(bases, open, mark, -1);
    } else if (!sameExtent(open, mark)) {
        const int64_t jdx = open.jdx.size();
        if (jdx >= 0 && jdx <= ourIndexEnd(open, mark, ours) && endsWithinOurs(open, mark, ours)) {
            result.ok = cutOpenBase(bases, open, mark, -1);
            result.cut = result.ok;
        } else {
            result.ok = keepOthers(bases, open, mark, ours, result);
        }
    }
    bases.closeAll();
    return result;
}

bool jamNoteFlushStart(JamBases& bases, const JamBaseMark& before, std::span<const JamPlannedAppend> planned) {
    JamAppendTracker& t = bases.appends();
    if (!t.on) return true;
    auto found = t.bases.find(before.basePath);
    if (found == t.bases.end()) {
        if (t.firstTouch && !t.firstTouch(before)) return false;
        JamTrackedBase base;
        base.committed = base.current = before;
        base.wasNew = before.jdxSize == 0;
        found = t.bases.emplace(before.basePath, std::move(base)).first;
    }
    return !t.appendNote || t.appendNote(planned);
}

void jamNoteListStart(JamBases& bases, const std::string& basePath, const std::string& listPath, int64_t listSize) {
    auto& tracked = bases.appends().bases;
    auto found = tracked.find(basePath);
    if (found == tracked.end()) return;
    JamTrackedBase& base = found->second;
    if (base.committed.listPath.empty()) {
        base.committed.listPath = base.current.listPath = listPath;
        base.committed.listSize = listSize;
    }
}

void jamNoteAppended(JamBases& bases, const JamBaseMark& after, uint32_t messages) {
    auto& tracked = bases.appends().bases;
    auto found = tracked.find(after.basePath);
    if (found == tracked.end()) return;
    JamTrackedBase& base = found->second;
    const std::string listPath = base.current.listPath;
    const int64_t listSize = base.current.listSize;
    base.current = after;
    base.current.listPath = listPath;
    if (after.listSize < 0) base.current.listSize = listSize;
    base.appended += messages;
    base.pending = true;
}
