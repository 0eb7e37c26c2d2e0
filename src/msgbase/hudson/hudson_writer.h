#pragma once
// The buffered Hudson writer: messages are appended to the four files (".tlv" in sharing mode unless real names
// are asked) and become permanent with hudsonCommit; hudsonCloseWrite cuts everything after the last commit off.
#include <cstdint>
#include <string>

#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "platform/file_ops.h"

class HudsonBase;
struct MessageRecord;

struct HudsonExisting {
    uint32_t headers = 0;   // where this run's messages start (for sorting and linking)
    uint32_t realText = 0;  // sharing mode: text records of msgtxt.bbs; else 0
};
HudsonExisting hudsonCountExisting(HudsonBase& base);

// Exits the program (codes 1 and 2) when the files cannot be opened or the buffers not allocated.
void hudsonOpenWrite(HudsonBase& base, HudsonFiles files);
[[nodiscard]] bool hudsonWriterOpen(const HudsonBase& base);

// Appends a message to a board (board 0: nothing to do). With SeenByPath::drop the message's SEEN-BY and PATH
// buffers are emptied first. Non-zero on failure; kHudsonFull (errno EFBIG) when the base has no room for it.
enum class SeenByPath { drop, keep };
inline constexpr int kHudsonFull = 2;
[[nodiscard]] int hudsonWriteMessage(HudsonBase& base, MessageRecord& message, uint16_t board, SeenByPath seenByPath);
// Makes the message hudsonWriteMessage appended last local mail that Scan is to export (it is still buffered);
// its record number in msghdr.
uint32_t hudsonMarkLastLocal(HudsonBase& base);
// Writes the buffered text records, then the headers; non-zero when a write came short.
[[nodiscard]] int hudsonFlush(HudsonBase& base);
// Makes everything written so far permanent (flushing first); non-zero when that fails.
[[nodiscard]] int hudsonCommit(HudsonBase& base, HudsonFiles files);
// The two halves of hudsonCommit, for a caller that records the commit elsewhere in between: flush and, unless
// "Quick toss", sync the four files; then write msginfo and take the committed extent. A caller whose record
// holds the base information (recovery writes msginfo from it) leaves msginfo unsynced until hudsonCloseWrite.
enum class HudsonInfoSync { now, atClose };
[[nodiscard]] int hudsonPrepareCommit(HudsonBase& base, FileSyncs& syncs);
[[nodiscard]] int hudsonCommitPrepared(HudsonBase& base, HudsonFiles files, HudsonInfoSync infoSync);

// The extent a commit covers: whole records per file and the base information.
struct HudsonCommitPoint {
    HudsonFiles files = HudsonFiles::temporaryWhenSharing;
    uint32_t headers = 0;
    uint32_t indexes = 0;
    uint32_t toIndexes = 0;
    uint32_t texts = 0;
    HudsonInfo info{};
};
// What a commit now would cover (after hudsonPrepareCommit) / what the last one covered.
HudsonCommitPoint hudsonPendingCommit(const HudsonBase& base);
HudsonCommitPoint hudsonCommittedPoint(const HudsonBase& base);
// Cuts a file set that a crashed run left back to a commit point and writes its msginfo, as the writer's own
// roll-back would have. Nothing when the set is gone. False on failure.
[[nodiscard]] bool hudsonCutBack(const HudsonBase& base, const HudsonCommitPoint& point);
// Cuts the files back to the last commit, closes them and writes the committed msginfo (exit code 1 on failure).
// False (logged) when the cut, its flush or a close failed: what was cut off may come back.
[[nodiscard]] bool hudsonCloseWrite(HudsonBase& base, HudsonFiles files);

// What a failed write is reported against: the file whose limit it met, else the base's directory.
std::string hudsonFailedPath(const HudsonBase& base);

// What the base can still take, after what is written since the last commit.
struct HudsonRoom {
    uint32_t textRecords = 0;
    uint32_t messages = 0;
};
[[nodiscard]] HudsonRoom hudsonRoom(const HudsonBase& base);

// The message base information as written so far / as of the last commit.
const HudsonInfo& hudsonWorkingInfo(const HudsonBase& base);
const HudsonInfo& hudsonCommittedInfo(const HudsonBase& base);
