#pragma once
// The commit of Toss, recorded in the commit journal so that a run that is killed or loses its power
// is completed to its last commit by the next one.
#include <string>

struct TossRun;

// Opens the journal and records what is committed before the first packet; JAM appends are tracked from now on.
// False when the journal cannot be written.
[[nodiscard]] bool beginTossJournal(TossRun& toss);
// Up to this many inbound packets, or packets of this many bytes, share one commit: its flush to the disk costs
// about the same for one packet as for many (a flush of every base and packet file touched), while a kill only
// makes the next run toss the uncommitted ones again.
inline constexpr size_t kPacketsPerCommit = 128;
inline constexpr int64_t kPacketBytesPerCommit = 16 * 1024 * 1024;

// Flushes everything written for toss.uncommittedPackets (unless "Quick toss"), records the commit, makes it
// permanent and disposes of the packets. False when they are not committed (nothing of them then is).
[[nodiscard]] bool commitTossedPackets(TossRun& toss);
// Undoes the JAM appends since the last commit (the other stores cut back at the end of the run); the packets
// tossed since then stay where they are for the next run, and so does the journal when a base cannot be cut back.
void rollBackTossedPacket(TossRun& toss);
// End of the run: when everything the journal covers is complete and no roll-back failed, it is removed.
void endTossJournal(TossRun& toss, bool complete);
