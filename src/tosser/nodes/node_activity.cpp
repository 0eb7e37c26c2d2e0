/*
 * Ends the run's use of the node table: activity times are copied along the via links,
 * auto-passive is applied, and the records go back to the file in their original order before the
 * table is emptied. The times are propagated first because the passive rules examine them.
 */
#include "tosser/nodes/node_activity.h"

#include "msgbase/msg/netmail_dir.h"

#include <string>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "config/records/record_file.h"
#include "config/run_context.h"

void propagateViaNodes(NodeTable& table) {
    for (NodeEntry& s : table.entries) {
        // An exact match is needed here: zone 0 in viaNode does not stand for any zone. A node
        // that names itself is skipped.
        const NodeEntry* r = findNodeExact(table, s.record.viaNode);
        if (!r || r == &s) continue;
        s.record.lastNewBundle = r->record.lastNewBundle;
        s.record.refTime = r->record.refTime;
    }
}

bool saveNodes(NodeTable& table, NetmailDirectory& netmail) {
    return saveNodes(table, netmail.run, netmailNoticeWriter(netmail));
}

bool saveNodes(NodeTable& table, RunContext& run, const NoticeWriter& writeNotice) {
    if (!table.loaded) return true;
    propagateViaNodes(table);
    // The default entry outlives the save, so lookups that fall back to it still work. With loaded
    // false, a second save returns true without touching the file.
    NodeTable emptied;
    emptied.defaultEntry = table.defaultEntry;

    RecordFile file;
    const RecordFileStatus status = file.openRecordFile(run.systemDir, RecordFileKind::nodes);
    if (status != RecordFileStatus::ok) {
        logPrintf(LOG_ALWAYS, "Can't update tolvo.nod (%.*s): node activity and passive changes are lost",
                  static_cast<int>(recordFileStatusText(status).size()), recordFileStatusText(status).data());
        table = emptied;
        return false;
    }
    // Records beyond those used stay, and so does the count that includes them.
    // A count it cannot take is kept, as is a larger one.
    if (file.recordCount() <= kMaxNodes)
        static_cast<void>(file.setRecordCount(static_cast<uint16_t>(table.entries.size())));

    MessageRecord message(run.config.maxMsgSizeKb);
    unsigned failedWrites = 0;
    for (size_t i = 0; i < table.entries.size(); ++i) {
        NodeEntry& entry = table.entries[i];
        // Has to run before the record is copied below, so that a cleared Active flag reaches the
        // file in the same pass.
        applyAutoPassive(entry, run.config, run.state.startTime, message, writeNotice);
        file.nodeRecord() = entry.record;
        if (!file.writeRecord(i)) ++failedWrites;
    }
    // The file is closed even after failed writes; a failed close is logged only when no lost
    // records were reported.
    const bool closed = file.closeRecordFile();
    if (failedWrites != 0)
        logPrintf(LOG_ALWAYS, "Error writing tolvo.nod: %u node records not saved", failedWrites);
    else if (!closed)
        logMessage("Error writing tolvo.nod", LOG_ALWAYS);
    table = emptied;
    return failedWrites == 0 && closed;
}
