#pragma once
// The rescans an AreaMgr request asked for, sent to the managed node in packets of their own.
#include <string>

#include "tosser/area_requests/area_requests.h"

struct CommandRun;
struct NodeRecord;

// Every area added or asked to be rescanned is rescanned with its own count, else the %RESCAN or +ALL count,
// else "Def. rescan size" (0 = all). The report lines are added to reply.
void runRequestedRescans(CommandRun& command, NodeRecord& node, const RequestList& list,
                         const RequestCommands& commands, std::string& reply);
