#pragma once
// Notify's two reports to one node: its settings with the areas it is connected to, and the areas of its groups
// with its connection marks. Long lists go out in messages of 128 area lines (129 in each continuation).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MessageRecord;
struct NodeRecord;
struct RunContext;
class RecordFile;
class NotifyJournal;

enum class NotifyReport { nodeStatus, areaStatus };

// What the reports of one Notify run share; the command owns it.
struct NotifyContext {
    RunContext& run;
    RecordFile& areas;                // tolvo.ar, open for the whole command
    std::vector<uint16_t> areaOrder;  // record numbers, by group mask (signed, ascending), file order within
    MessageRecord& message;           // reused for every message
    NotifyJournal& journal;
    unsigned temps = 0;  // temporary files named so far
};

// Record numbers of tolvo.ar in the reports' order; at most 8000 areas take part. False when a record cannot be
// read.
[[nodiscard]] bool buildAreaOrder(RecordFile& areas, std::vector<uint16_t>& order);

// Writes the report's messages into the netmail directory, recorded in the journal under the node's address; a
// message that cannot be written is lost alone.
void sendNotifyReport(NotifyContext& context, const NodeRecord& node, NotifyReport report);
