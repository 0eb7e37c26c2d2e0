#pragma once
// One AreaMgr request addressed to this system: sender and password checks, the area and node changes it asks
// for, the status report and the listing replies, the rescans.
#include "msgbase/msg/netmail_scan.h"
#include "tosser/area_requests/area_requests.h"
#include "tosser/areamgr/areamgr_rescans.h"
#include "tosser/areamgr/refused_requests.h"
#include "tosser/nodes/node_table.h"
#include "tosser/uplinks/uplink_forward.h"

struct CommandRun;
struct MessageRecord;

// The request being answered, until its answer commits or is discarded.
struct AnswerInFlight {
    NodeEntry* managed = nullptr;
    NodeRecord before{};  // its record before the request, put back when the answer is discarded
    std::vector<RescanPacket> packets;
};

// What the AreaMgr keeps across the requests of one command.
struct AreaMgrRun {
    UnknownTags unknownTags;
    RefusedRequests refused;
    AreasMade made;
    AnswerInFlight answer;
};

// 0 when the request was handled (the caller commits its answer), -1 when tolvo.ar cannot be read or the changes
// cannot be staged (no answer is left then: the request waits for the next run).
[[nodiscard]] int processAreaMgrRequest(CommandRun& command, AreaMgrRun& mgr, const MessageRecord& request);
// After the answer's commit: its rescan packets are bundled. Discarded: the managed node's record is put back.
void endAreaMgrAnswer(CommandRun& command, AreaMgrRun& mgr, AnswerCommit commit);
