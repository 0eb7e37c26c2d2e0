#pragma once
// The JAM appends of a toss since its last commit: their bases can be flushed together when a packet commits and
// cut back when it does not, as the other stores are. Only while tracking is on (the toss); other writers append
// as before.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/run/commit_mode.h"
#include "msgbase/jam/jam_records.h"

class FileSyncs;
class JamBases;

// The extent of a base at one moment: file sizes and the base header counters.
struct JamBaseMark {
    std::string basePath;  // as passed to jamWriteMessage
    int64_t jhrSize = 0;
    int64_t jdtSize = 0;
    int64_t jdxSize = 0;
    std::string listPath;  // echomail.jam, empty when no local message was listed
    int64_t listSize = 0;
    uint32_t activeMsgs = 0;
    uint32_t modCounter = 0;
};

// Called before the first append of the run to a base, with its extent then; false makes the append fail.
using JamFirstTouch = std::function<bool(const JamBaseMark&)>;

// One append as planned before its first write: where its records go and what tells its header from another
// program's, so that a recovery cuts back only what this system wrote.
struct JamPlannedAppend {
    std::string basePath;
    int64_t jhrOffset = 0;
    int64_t jdtOffset = 0;
    int64_t jdxOffset = 0;
    uint32_t headerSize = 0;  // with the subfields
    uint32_t textSize = 0;
    uint32_t messageNumber = 0;
    uint32_t msgIdCrc = 0;
};

// Called before the writes of each flush with the appends it places, in order; false makes the flush fail.
using JamAppendNote = std::function<bool(std::span<const JamPlannedAppend>)>;

// What the tracking of a run knows of one base since the last commit.
struct JamTrackedBase {
    JamBaseMark committed;
    JamBaseMark current;
    uint32_t appended = 0;  // messages appended since the commit
    bool pending = false;   // appended to since the commit
    bool wasNew = false;    // empty when first touched: its directory entries are new
};

// The tracking state of a run, held by its JamBases.
struct JamAppendTracker {
    bool on = false;
    CommitMode commitMode = CommitMode::quick;
    JamFirstTouch firstTouch;
    JamAppendNote appendNote;
    std::map<std::string, JamTrackedBase> bases;
};

// CommitMode::durable: a commit flushes the files it covers to the disk.
void jamTrackAppends(JamBases& bases, CommitMode commitMode, JamFirstTouch firstTouch, JamAppendNote appendNote = {});
// Flushes what is gathered first.
void jamStopTracking(JamBases& bases);
[[nodiscard]] bool jamTracking(JamBases& bases);

// Bases appended to since the last commit, with their extent now (what a commit covers).
std::vector<JamBaseMark> jamPendingMarks(JamBases& bases);
// Flushes the files of those bases (and the directory of a base that was new); false when that fails.
[[nodiscard]] bool jamSyncAppended(JamBases& bases, FileSyncs& syncs);
// Their appends become permanent.
void jamCommitAppends(JamBases& bases);
// Drops what is only gathered and cuts back what was flushed since the last commit; false when a base could not be
// restored, also by the cut-back of a failed flush.
[[nodiscard]] bool jamRollBackAppends(JamBases& bases);

// What a recovery did to a base.
struct [[nodiscard]] JamCutBackResult {
    bool ok = true;
    bool cut = false;         // truncated to the mark
    uint32_t ownDeleted = 0;  // our messages marked deleted, because another program's follow them
    uint32_t othersKept = 0;  // messages of another program after the mark, kept
};

// Cuts a base back to a mark taken before. ours are the appends planned since the mark, in order. When the files
// end within them, files longer than the mark are truncated and the header gets the mark's message count and a new
// ModCounter. When another program appended behind them, nothing is cut: those of ours found whole are marked
// deleted and the rest is kept. Nothing to do is success.
[[nodiscard]] JamCutBackResult jamCutBack(JamBases& bases, const JamBaseMark& mark,
                                          std::span<const JamPlannedAppend> ours);

// For the flush: the base and its extent before it, with the appends it places, and after it succeeded with that
// many messages (listSize -1: none listed).
[[nodiscard]] bool jamNoteFlushStart(JamBases& bases, const JamBaseMark& before,
                                     std::span<const JamPlannedAppend> planned);
void jamNoteListStart(JamBases& bases, const std::string& basePath, const std::string& listPath, int64_t listSize);
void jamNoteAppended(JamBases& bases, const JamBaseMark& after, uint32_t messages);
