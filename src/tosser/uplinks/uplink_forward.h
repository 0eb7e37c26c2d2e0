#pragma once
// Requests for areas only an uplink has: the areas are made here at once, linked to the node and the uplink, and a
// request goes to each uplink's area manager, with a notice to the SysOp.
#include "tosser/areamgr/area_requests.h"

struct CommandRun;
struct NodeRecord;
class AreaFileImage;

// For the connects of list left unresolved by the area pass: the uplink that offers each (node with "Forward
// requests" only).
void chooseUplinks(const CommandRun& command, RequestList& list, const NodeRecord& node);

// Creates the areas of every entry with an uplink in areas (saved by the caller) and writes the netmails. The
// number of areas created.
unsigned forwardToUplinks(CommandRun& command, const RequestList& list, const NodeRecord& node, AreaFileImage& areas);
