#pragma once
// One AreaMgr request addressed to this system: sender and password checks, the area and node changes it asks
// for, the status report and the listing replies, the rescans.
#include "tosser/area_requests/area_requests.h"
#include "tosser/areamgr/refused_requests.h"
#include "tosser/uplinks/uplink_forward.h"

struct CommandRun;
struct MessageRecord;

// What the AreaMgr keeps across the requests of one command.
struct AreaMgrRun {
    UnknownTags unknownTags;
    RefusedRequests refused;
    AreasMade made;
};

// 0 when the request was handled (the caller deletes or keeps it), -1 when tolvo.ar cannot be opened.
[[nodiscard]] int processAreaMgrRequest(CommandRun& command, AreaMgrRun& mgr, const MessageRecord& request);
