#pragma once
// AreaMgr rescans: the last messages of one area sent again to one node, in a packet of its own link.
#include <string>
#include <string_view>

class HudsonBase;
class JamBases;
struct AreaTable;
struct MessageRecord;
struct NodeRecord;
struct PacketOutput;
struct SeenByWork;

// What a rescan works with; out.links is the link table of the areas.
struct RescanContext {
    AreaTable& table;
    PacketOutput& out;
    SeenByWork& work;
    MessageRecord& message;
    HudsonBase& hudson;
    JamBases& jam;
};

// The maximum count that means all messages of the area.
inline constexpr unsigned kRescanAll = 0x7FFF;

// Sends the last maxCount messages of the area tagged areaTag (exact tag) to node, in file order, each behind an
// "AREA:" line and a RESCANNED stamp and with SEEN-BY and PATH made for the node. The report lines go to the
// AreaMgr log and, each ended by CR, to the reply texts given (null: none). Returns the number of messages sent,
// 0 for a pass-through area, -1 when the area is unknown or its base cannot be opened.
[[nodiscard]] int rescanArea(RescanContext& rescan, NodeRecord& node, std::string_view areaTag, unsigned maxCount,
                             std::string* firstReply, std::string* secondReply);
