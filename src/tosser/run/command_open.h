#pragma once
// The start that every command of the tosser shares; its end is closeCommand.
#include "msgbase/msg/netmail_scan.h"

struct CommandRun;

// Recovers an interrupted run, loads the node and area tables, makes the outbound (bundling with archivers side
// by side), passes over the netmail directory with the command's hooks, bundles packets an earlier run left
// waiting, merges the Hudson leftovers of a shared run and opens the duplicate database, which a fatal exit then
// saves.
void openCommand(CommandRun& command, NetmailRequests requests, NetmailScanHooks& hooks);
