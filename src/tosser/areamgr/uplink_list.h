#pragma once
// The areas a node could get from its uplinks, sent after the %LIST reply.
struct ListReplies;

// The areas of each BCL list of an uplink of the node's groups that this system does not carry; written only when
// there is at least one.
void sendUplinkListReply(const ListReplies& list);
