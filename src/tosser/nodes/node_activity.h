#pragma once
// End of a command: the activity stamps of the run, auto-passive and the write-back of tolvo.nod.
#include "tosser/nodes/auto_passive.h"
#include "tosser/nodes/node_table.h"

struct NetmailDirectory;
struct RunContext;

// Every entry whose viaNode is another entry's address takes that entry's lastNewBundle and refTime.
void propagateViaNodes(NodeTable& table);

// Propagates the via times, applies auto-passive to every entry and writes all entries back to tolvo.nod, then
// empties the table (a table not loaded is not written). Records of the file beyond kMaxNodes and its record count are
// then left as they are. A failure to open or write the file is logged and gives false.
[[nodiscard]] bool saveNodes(NodeTable& table, NetmailDirectory& netmail);
[[nodiscard]] bool saveNodes(NodeTable& table, RunContext& run, const NoticeWriter& writeNotice);
