#pragma once
// The per-packet commit of Toss, recorded in the commit journal so that a run that is killed or loses its power
// is completed to its last commit by the next one.
#include <string>

struct TossRun;

// Opens the journal and records what is committed before the first packet; JAM appends are tracked from now on.
// False when the journal cannot be written.
bool beginTossJournal(TossRun& toss);
// Flushes everything written for the packet (unless "Quick toss"), records the commit, makes it permanent and
// disposes of the packet. False when the packet is not committed (nothing of it then is).
bool commitTossedPacket(TossRun& toss, const std::string& path);
// Undoes the JAM appends of a packet that did not commit (the other stores cut back at the end of the run).
void rollBackTossedPacket(TossRun& toss);
// End of the run: when everything the journal covers is complete, it is removed.
void endTossJournal(TossRun& toss, bool complete);
