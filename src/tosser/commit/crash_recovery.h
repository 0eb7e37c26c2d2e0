#pragma once
// Start-up of a command that writes: a Toss that ended without clearing its journal (killed, crashed, lost its
// power) is completed to its last commit before anything else touches the bases.
#include <string>

class JamBases;
struct RunContext;

// Writes the MSGID serial into tolvo.cfg at once (the end of the run writes it again): the journal that would
// bring it back is about to go. False on failure.
[[nodiscard]] bool saveMsgIdSerial(const RunContext& run);

// The journal of the system directory.
std::string commitJournalPath(const RunContext& run);

// Outbound packets cut to their committed lengths and queued for bundling, message bases cut back, the netmail
// and the inbound packet of a commit that was recorded but not finished dealt with, duplicate keys restored; then
// the journal is removed. Nothing without a journal. Ends the program (exit code 1) when that fails, leaving the
// journal for the next try. Needs hudsonUseConfig.
void recoverCrashedRun(RunContext& run, JamBases& jam);
