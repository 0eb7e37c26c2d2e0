#pragma once
// The files an AreaMgr answer changes, written under working names that take their real names only when the answer
// commits (see the request journal): tolvo.ar, the managed node's record in tolvo.nod, the rescan packets. A run
// killed before the commit leaves the old settings and no rescan sent, and the request is answered again.
#include <string>
#include <string_view>

struct CommandRun;
struct NodeEntry;

inline constexpr std::string_view kStagedExtension = ".rqw";

// The working name of a file's new image.
std::string stagedPath(const std::string& path);

// Stages tolvo.nod with the entry's record as the run holds it. False when it cannot (logged).
[[nodiscard]] bool stageNodeRecord(CommandRun& command, const NodeEntry& entry);

// Before tolvo.nod and tolvo.ar are read: finishes an answer a killed run committed, then removes what was staged
// for one it did not. An answer that cannot be finished is left for the next run (which answers no other request
// before it); when its settings files are among what is left, the program ends (exit code 1): the node table read
// now would undo them.
void finishInterruptedAnswer(CommandRun& command);
