#pragma once
// The end of a command's Hudson work: the new messages sorted and the reply chains linked as the settings say,
// then the temporary files of sharing mode merged into the real base.

struct CommandRun;

// Toss sorts and links; Import only links.
enum class HudsonFinishKind { toss, import };
// Whether this run stored messages in the Hudson base, and may rewrite it (not while a journal of the run is
// still to be recovered from: the recovery cuts the files back to the places it noted).
enum class HudsonNewMessages { none, written };

// Sets the run's Hudson update failure when the merge fails.
void finishHudsonBase(CommandRun& command, HudsonFinishKind kind, HudsonNewMessages written);
