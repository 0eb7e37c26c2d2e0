#pragma once
struct CommandRun;

// Import: netmail for the own addresses from the netmail directory into their Hudson netmail boards. Each message
// is committed to the base, recorded in the run's journal and then its file deleted, so that a run killed anywhere
// stores it once: the next run's recovery finishes or undoes the last message.
int importCommand(CommandRun& command, int argc, char** argv);
