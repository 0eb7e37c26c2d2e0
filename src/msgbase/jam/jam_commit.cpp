#include "msgbase/jam/jam_commit.h"

#include <map>

#include "common/logging.h"
#include "msgbase/jam/jam_base.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_lock.h"
#include "platform/file_ops.h"

namespace {

struct TrackedBase {
    JamBaseMark committed;
    JamBaseMark current;
    uint32_t appended = 0;  // messages appended since the commit
    bool pending = false;   // appended to since the commit
    bool wasNew = false;    // empty when first touched: its directory entries are new
};

struct Tracker {
    bool on = false;
    bool durable = false;
    JamFirstTouch firstTouch;
    std::map<std::string, TrackedBase> bases;
};

Tracker& tracker() {
    static Tracker t;
    return t;
}

bool syncBase(const TrackedBase& base) {
    const std::string& path = base.current.basePath;
    // Through the files we appended to while they are open: no name to look up again.
    if (JamOpenBase* open = jamFindOpenBase(path)) {
        if (!syncFileData(open->jhr) || !syncFileData(open->jdt) || !syncFileData(open->jdx)) return false;
    } else {
        for (const char* extension : {kJamExtHeader, kJamExtText, kJamExtIndex})
            if (!syncFileData(jamFileName(path, extension))) return false;
    }
    if (!base.current.listPath.empty() && base.current.listSize != base.committed.listSize &&
        !syncFileData(base.current.listPath))
        return false;
    return !base.wasNew || syncDirectoryOf(jamFileName(path, kJamExtHeader));
}

bool cutFile(File& file, int64_t size) {
    const int64_t now = file.size();
    return now >= 0 && (now <= size || file.truncate(size));
}

// Cuts the open base to mark; messages is how many of ours lie beyond it, or -1 to take the mark's count.
bool cutOpenBase(JamOpenBase& base, const JamBaseMark& mark, int64_t messages) {
    if (!jamHeaderLock(base.jhr)) return false;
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
    jamHeaderUnlock(base.jhr);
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

void jamTrackAppends(bool durable, JamFirstTouch firstTouch) {
    Tracker& t = tracker();
    t.on = true;
    t.durable = durable;
    t.firstTouch = std::move(firstTouch);
    t.bases.clear();
}

void jamStopTracking() { tracker() = Tracker{}; }

bool jamTracking() { return tracker().on; }

std::vector<JamBaseMark> jamPendingMarks() {
    std::vector<JamBaseMark> marks;
    for (const auto& [path, base] : tracker().bases)
        if (base.pending) marks.push_back(base.current);
    return marks;
}

bool jamSyncAppended() {
    Tracker& t = tracker();
    if (!t.durable) return true;
    for (const auto& [path, base] : t.bases)
        if (base.pending && !syncBase(base)) return false;
    return true;
}

void jamCommitAppends() {
    for (auto& [path, base] : tracker().bases) {
        if (!base.pending) continue;
        base.committed = base.current;
        base.appended = 0;
        base.pending = false;
        base.wasNew = false;
    }
}

bool jamRollBackAppends() {
    bool ok = true;
    for (auto& [path, base] : tracker().bases) {
        if (!base.pending) continue;
        bool restored = jamOpenBase(path) != nullptr;
        JamOpenBase& open = jamOpenBaseCache();
        // Another program appended behind us: cutting would take its messages too.
        if (restored && !sameExtent(open, base.current)) {
            logPrintf(LOG_ALWAYS, "JAM base %s was changed meanwhile; the messages of the failed packet stay",
                      path.c_str());
            restored = false;
        } else if (restored) {
            restored = cutOpenBase(open, base.committed, base.appended);
        }
        if (!restored) ok = false;
        base.current = base.committed;
        base.appended = 0;
        base.pending = false;
    }
    jamCloseBase();
    return ok;
}

bool jamCutBack(const JamBaseMark& mark) {
    if (!jamOpenBase(mark.basePath)) return false;
    JamOpenBase& open = jamOpenBaseCache();
    bool ok = true;
    if (!sameExtent(open, mark)) ok = cutOpenBase(open, mark, -1);
    jamCloseBase();
    return ok;
}

bool jamNoteAppendStart(const JamBaseMark& before) {
    Tracker& t = tracker();
    if (!t.on) return true;
    auto found = t.bases.find(before.basePath);
    if (found == t.bases.end()) {
        if (t.firstTouch && !t.firstTouch(before)) return false;
        TrackedBase base;
        base.committed = base.current = before;
        base.wasNew = before.jdxSize == 0;
        found = t.bases.emplace(before.basePath, std::move(base)).first;
    }
    return true;
}

void jamNoteListStart(const std::string& basePath, const std::string& listPath, int64_t listSize) {
    auto found = tracker().bases.find(basePath);
    if (found == tracker().bases.end()) return;
    TrackedBase& base = found->second;
    if (base.committed.listPath.empty()) {
        base.committed.listPath = base.current.listPath = listPath;
        base.committed.listSize = listSize;
    }
}

void jamNoteAppended(const JamBaseMark& after) {
    auto found = tracker().bases.find(after.basePath);
    if (found == tracker().bases.end()) return;
    TrackedBase& base = found->second;
    const std::string listPath = base.current.listPath;
    const int64_t listSize = base.current.listSize;
    base.current = after;
    base.current.listPath = listPath;
    if (after.listSize < 0) base.current.listSize = listSize;
    ++base.appended;
    base.pending = true;
}
