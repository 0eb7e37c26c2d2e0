#include "msgbase/jam/jam_commit.h"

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

}  // namespace

void jamTrackAppends(JamBases& bases, CommitMode commitMode, JamFirstTouch firstTouch) {
    JamAppendTracker& t = bases.appends();
    t.on = true;
    t.commitMode = commitMode;
    t.firstTouch = std::move(firstTouch);
    t.bases.clear();
}

void jamStopTracking(JamBases& bases) { bases.appends() = JamAppendTracker{}; }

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
    bool ok = true;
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
    bases.closeAll();
    return ok;
}

bool jamCutBack(JamBases& bases, const JamBaseMark& mark) {
    if (!bases.open(mark.basePath)) return false;
    JamOpenBase& open = bases.current();
    bool ok = true;
    if (!sameExtent(open, mark)) ok = cutOpenBase(bases, open, mark, -1);
    bases.closeAll();
    return ok;
}

bool jamNoteAppendStart(JamBases& bases, const JamBaseMark& before) {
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
    return true;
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

void jamNoteAppended(JamBases& bases, const JamBaseMark& after) {
    auto& tracked = bases.appends().bases;
    auto found = tracked.find(after.basePath);
    if (found == tracked.end()) return;
    JamTrackedBase& base = found->second;
    const std::string listPath = base.current.listPath;
    const int64_t listSize = base.current.listSize;
    base.current = after;
    base.current.listPath = listPath;
    if (after.listSize < 0) base.current.listSize = listSize;
    ++base.appended;
    base.pending = true;
}
