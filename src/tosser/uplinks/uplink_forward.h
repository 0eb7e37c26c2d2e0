#pragma once
// Requests for areas only an uplink has: the areas are made here at once, linked to the node and the uplink, and a
// request goes to each uplink's area manager, with a notice to the SysOp.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tosser/area_requests/area_requests.h"

struct CommandRun;
struct NodeRecord;
class AreaFileImage;

// The message bases given to the areas made in this command's run, so that no two of them share one even when
// tolvo.ar could not be saved in between.
struct AreasMade {
    std::vector<std::string> jamBases;
    std::set<uint16_t> boards;
};

// For the connects of list left unresolved by the area pass: the uplink that offers each (node with "Forward
// requests" only). Areas stop at the limit of the area table: the connects past it become areaLimit, and their
// number is returned.
size_t chooseUplinks(const CommandRun& command, RequestList& list, const NodeRecord& node, const AreaFileImage& areas);

// Creates the areas of every entry with an uplink in areas (saved by the caller) and writes the netmails. The
// number of areas created.
unsigned forwardToUplinks(CommandRun& command, const RequestList& list, const NodeRecord& node, AreaFileImage& areas,
                          AreasMade& made);
