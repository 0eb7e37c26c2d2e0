#pragma once
// The start and the outbound end that every command of the tosser shares.
#include "msgbase/msg/netmail_scan.h"

struct CommandRun;
struct PacketOutput;

// Recovers an interrupted run, loads the node and area tables, makes the outbound (bundling with archivers side
// by side), passes over the netmail directory with the command's hooks, bundles packets an earlier run left
// waiting, merges the Hudson leftovers of a shared run and opens the duplicate database, which a fatal exit then
// saves.
void openCommand(CommandRun& command, NetmailRequests requests, NetmailScanHooks& hooks);

// Sets up packets written outside a toss (Scan, rescans): the run's directories, each finished packet handed to
// the command's bundling.
void bundleCommandOutput(CommandRun& command, PacketOutput& packets);

// Closes the command's outbound packets and waits for the archivers bundling them; a packet that cannot be closed
// sets the error state. False then.
bool closeCommandOutput(CommandRun& command, PacketOutput& packets);
