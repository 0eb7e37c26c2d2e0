#pragma once
// The Toss command of the tosser.
struct CommandRun;

// Runs after the start-up of the command frame; returns the command's exit code (the error state and the mail
// bomb become exit codes in the run end).
[[nodiscard]] int tossCommand(CommandRun& command, int argc, char** argv);
