#pragma once
// The loose packets of the local-packets and inbound directories, each one tossed and committed as a whole.

struct TossRun;

// Which directories a pass reads: the local-packets directory (its packets count as secure) comes only before the
// first pass over the inbound directory.
enum class PacketDirectories { localThenInbound, inboundOnly };

// Tosses the packets of those directories in order. Stops at an error state, the mail bomb or a stop request,
// which the run state keeps.
void tossDirectory(TossRun& toss, PacketDirectories directories);

// True while the toss may go on: no error state, no mail bomb, no stop signal.
[[nodiscard]] bool tossMayContinue(const TossRun& toss);
