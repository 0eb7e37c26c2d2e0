#pragma once
// The rescans an AreaMgr request asked for, sent to the managed node in packets of their own.
#include <string>
#include <vector>

#include "tosser/area_requests/area_requests.h"

struct CommandRun;
struct LinkEntry;
struct NodeRecord;

// A rescan packet staged with the answer under its working name; bundled once the answer commits, as path.
struct RescanPacket {
    std::string path;  // the ".QQQ" name the commit gives it
    LinkEntry* link = nullptr;
};

// Every area added or asked to be rescanned is rescanned with its own count, else the %RESCAN or +ALL count,
// else "Def. rescan size" (0 = all). The report lines are added to reply; the packets are staged with the answer
// and added to packets. False when a packet could not be written or staged.
[[nodiscard]] bool runRequestedRescans(CommandRun& command, NodeRecord& node, const RequestList& list,
                                       const RequestCommands& commands, std::string& reply,
                                       std::vector<RescanPacket>& packets);

// After the answer's commit: the packets go to the bundler (one the commit did not rename stays for the queued
// packets' retry of the next run). packets is emptied.
void bundleRescanPackets(CommandRun& command, std::vector<RescanPacket>& packets);
