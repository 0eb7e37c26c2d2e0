#pragma once
// The buffered Hudson writer: messages are appended to the four files (".tlv" in sharing mode unless real names
// are asked) and become permanent with hudsonCommit; hudsonCloseWrite cuts everything after the last commit off.
#include <cstdint>

#include "msgbase/hudson_records.h"

struct MessageRecord;

struct HudsonExisting {
    uint32_t headers = 0;   // where this run's messages start (for sorting and linking)
    uint32_t realText = 0;  // sharing mode: text records of msgtxt.bbs; else 0
};
HudsonExisting hudsonCountExisting();

// Exits the program (codes 1 and 2) when the files cannot be opened or the buffers not allocated.
void hudsonOpenWrite(bool real);
bool hudsonWriterOpen();

// Appends a message to a board (board 0: nothing to do). Without keepSeenBy the message's SEEN-BY and PATH
// buffers are emptied first. Non-zero on failure.
int hudsonWriteMessage(MessageRecord& message, uint16_t board, bool keepSeenBy);
// Writes the buffered headers and text records; non-zero when a write came short.
int hudsonFlush();
// Makes everything written so far permanent (flushing first); non-zero when that fails.
int hudsonCommit(bool real);
// Cuts the files back to the last commit, closes them and writes the committed msginfo (exit code 1 on failure).
void hudsonCloseWrite(bool real);

// The message base information as written so far / as of the last commit.
const HudsonInfo& hudsonWorkingInfo();
const HudsonInfo& hudsonCommittedInfo();
