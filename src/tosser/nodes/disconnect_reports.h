#pragma once
// Netmail about areas the load disconnected: a request to each uplink, a note to the SysOp.
#include <vector>

#include "common/message/msgid_serial.h"
#include "tosser/areas/area_load.h"

struct NetmailDirectory;
struct RunContext;
struct NodeTable;

// One AreaMgr request per uplink that lost areas ("-TAG" lines), then one report to the
// SysOp; both into the netmail directory under final names. Nothing without disconnections.
void reportDisconnectedAreas(NetmailDirectory& netmail, const std::vector<AreaDisconnection>& disconnected,
                             MsgIdSerialState& serial);

// Builds the run's tables from tolvo.ar; any load error ends the run with its message and
// exit code. The run's message record is cleared afterwards and disconnections reported.
void loadAreas(NetmailDirectory& netmail, AreaTable& table, const NodeLookup& findNode, NodeRecord& fallbackNode,
               MsgIdSerialState& serial);
// The same with the run's node table: links point at its entries, or at its default entry
// for nodes that are not defined.
void loadAreas(NetmailDirectory& netmail, AreaTable& table, NodeTable& nodes, MsgIdSerialState& serial);
