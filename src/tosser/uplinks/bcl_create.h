#pragma once
// BCL files made for nodes: the areas a node may have, on request (%BLIST) and every few days ("Auto BCL").
#include "common/address/ftn_address.h"

struct CommandRun;
struct NodeRecord;

// Writes the list into "Outgoing mail" and hands it to the bundler for node. False when nothing was sent.
[[nodiscard]] bool createBclFile(CommandRun& command, const FtnAddress& origin, const FtnAddress& destination,
                                 NodeRecord& node);

// A BCL file for every active node whose "Auto BCL days" have passed since its last one. The number sent.
unsigned sendAutoBcl(CommandRun& command);
