#pragma once
// The JAM appends of a toss since its last commit: their bases can be flushed together when a packet commits and
// cut back when it does not, as the other stores are. Only while tracking is on (the toss); other writers append
// as before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/jam/jam_records.h"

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

// durable: a commit flushes the files it covers to the disk.
void jamTrackAppends(bool durable, JamFirstTouch firstTouch);
void jamStopTracking();
[[nodiscard]] bool jamTracking();

// Bases appended to since the last commit, with their extent now (what a commit covers).
std::vector<JamBaseMark> jamPendingMarks();
// Flushes the files of those bases (and the directory of a base that was new); false when that fails.
[[nodiscard]] bool jamSyncAppended();
// Their appends become permanent.
void jamCommitAppends();
// Cuts them back to the last commit; false when a base could not be restored.
[[nodiscard]] bool jamRollBackAppends();

// Cuts a base back to a mark taken before: files longer than the mark are truncated, and the header gets the
// mark's message count and a new ModCounter. False when that fails; nothing to do is success.
[[nodiscard]] bool jamCutBack(const JamBaseMark& mark);

// For jam_write: the base and its extent before an append, and after it succeeded (listSize -1: not listed).
[[nodiscard]] bool jamNoteAppendStart(const JamBaseMark& before);
void jamNoteListStart(const std::string& basePath, const std::string& listPath, int64_t listSize);
void jamNoteAppended(const JamBaseMark& after);
