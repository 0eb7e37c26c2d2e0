#pragma once
// The end that every command of the tosser shares, the counterpart of openCommand; the run end (statistics,
// write-back, lock release) follows it in the command frame.
struct CommandRun;

struct CommandClosed {
    bool nodesSaved = true;  // node activity in tolvo.nod
    bool dupesSaved = true;  // the duplicate database (nothing to save when it was not opened)
};

// Saves the node activity, then the duplicate database; each failure is logged where it happens. A command whose
// committed work counts on the saved keys (Toss: its journal) must not end that work on a failed save.
[[nodiscard]] CommandClosed closeCommand(CommandRun& command);
