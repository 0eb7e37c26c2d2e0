/*
 * Runs the report command: checks the switches, opens the area and node files and sends the
 * requested reports to nodes that the masks select. The journal is opened with the switches and
 * masks before a node is read, and finished at the very end. What the report senders share, such
 * as the area file and the single message record, travels in one NotifyContext.
 */
#include "tools/notify/notify_command.h"

#include <memory>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/records/record_file.h"
#include "config/records/record_file_header.h"
#include "platform/directory.h"
#include "tools/notify/node_masks.h"
#include "tools/notify/notify_journal.h"
#include "tools/notify/notify_reports.h"
#include "tools/tool_switches.h"
#include "tools/tools_message.h"
#include "tools/tools_run.h"

namespace {

std::string masksOf(int argc, char** argv) {
    std::string masks;
    for (int i = 2; i < argc; ++i) {
        // Joined with blanks because the mask reader splits there; the order is kept, so in
        // "2:280/5 6" the second word can build on the first.
        if (!masks.empty()) masks += ' ';
        masks += argv[i];
    }
    return masks.empty() ? "*" : masks;
}

// A node is chosen by a mask without wildcards whatever its "Notify" says; by a wildcard only when it asked.
bool selected(const NodeRecord& node, const std::string& masks) {
    const MaskMatch match = matchNodeMasks(node.node, masks);
    // The error cases have no break and rely on fatalExit not returning. The masks are read anew
    // for each node, so a malformed word ends the run at the first node whose test gets to it.
    switch (match.error) {
        case MaskError::none: break;
        case MaskError::badNode: fatalExit(kExitConfigError, "Bad node on command line");
        case MaskError::asteriskNotLast:
            fatalExit(kExitConfigError, "Asterisk only allowed as last character of node number");
    }
    return match.matches && ((node.options & kNodeNotify) || match.wildcard == MaskWildcard::notMet);
}

void sendReports(NotifyContext& context, RecordFile& nodes, const std::string& masks, NotifyReport report) {
    for (size_t n = 0; n < nodes.recordCount(); ++n) {
        if (!nodes.readRecord(n)) fatalExit(kExitFileError, "Can't read file tolvo.nod");
        const NodeRecord node = nodes.nodeRecord();
        if (!context.journal.sent(node.node, report) && selected(node, masks)) sendNotifyReport(context, node, report);
    }
}

}  // namespace

int notifyCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, switchBit('A') | switchBit('N'));
    writeRunHeader(switches);
    if (switches == 0) {
        logMessage("Nothing to do!", LOG_ALWAYS);
        return kExitOk;
    }
    RunContext& run = tools.run;
    const std::unique_ptr<MessageRecord> message = newToolsMessage(run.config);
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    RecordFile areas;
    if (const RecordFileStatus opened = areas.openRecordFile(run.systemDir, RecordFileKind::areas, options);
        opened != RecordFileStatus::ok)
        fatalExit(kExitFileError, "Can't open file tolvo.ar", areas.failureDetail(opened));
    const std::string masks = masksOf(argc, argv);
    // The switches are part of the key, so /N and /A with the same masks are two different
    // commands. The constructor also places messages that a stopped run had recorded, which is why
    // it comes before the test for a node file.
    NotifyJournal journal(run, switchText(switches) + " " + masks);
    NotifyContext context{run, areas, {}, *message, journal};
    // Fills the still empty areaOrder once, before either kind of report is sent.
    if (!buildAreaOrder(areas, context.areaOrder)) fatalExit(kExitFileError, "Can't read file tolvo.ar");
    // Opening the node file would create it: a system without one has nobody to send to.
    if (!findExisting(run.systemDir, recordKindInfo(RecordFileKind::nodes).fileName)) {
        logMessage("There are no nodes defined", LOG_ALWAYS);
        journal.finish();
        return kExitOk;
    }
    RecordFile nodes;
    if (const RecordFileStatus opened = nodes.openRecordFile(run.systemDir, RecordFileKind::nodes, options);
        opened != RecordFileStatus::ok)
        fatalExit(kExitFileError, "Can't open file tolvo.nod", nodes.failureDetail(opened));
    // With both switches the node file is read twice: the node status pass is complete before the
    // area status pass begins.
    if (switches & switchBit('N')) sendReports(context, nodes, masks, NotifyReport::nodeStatus);
    if (switches & switchBit('A')) sendReports(context, nodes, masks, NotifyReport::areaStatus);
    if (!nodes.closeRecordFile()) fatalExit(kExitFileError, "Can't write file tolvo.nod");
    if (!areas.closeRecordFile()) fatalExit(kExitFileError, "Can't write file tolvo.ar");
    // Reached only when both files closed without error. An earlier fatal exit does not get here,
    // so the journal stays for a repeat of the same command.
    journal.finish();
    return kExitOk;
}
