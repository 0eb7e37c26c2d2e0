/*
 * Brings a command to the point where its own work can start. Leftovers of interrupted runs are
 * dealt with before the tables are loaded, and the netmail scan and packet retry come after the
 * tables and the outbound they use.
 */
#include "tosser/run/command_open.h"

#include "msgbase/hudson/hudson_merge.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/msg/netmail_scan.h"
#include "tosser/areamgr/answer_staging.h"
#include "tosser/commit/crash_recovery.h"
#include "tosser/nodes/disconnect_reports.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/scan_journal.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/bundles/file_attach.h"

void openCommand(CommandRun& command, NetmailRequests requests, NetmailScanHooks& hooks) {
    RunContext& run = command.run;
    recoverCrashedRun(command);
    recoverScanJournal(command);
    finishInterruptedAnswer(command);
    loadNodes(command.nodes, run);
    command.routePoints = routePointNodes(command.nodes);
    command.netmail.state.routePoints = command.routePoints;
    loadAreas(command.netmail, command.areas, command.nodes, run.msgIdSerial);

    command.archivers = std::make_unique<ArchiverJobs>(archiverJobLimit());
    // The outbound keeps a reference to the node table and a plain pointer to the archivers, so
    // both must outlive it.
    command.outbound = std::make_unique<OutboundContext>(OutboundContext{
        run.config, command.bundles,
        [&nodes = command.nodes](const FtnAddress& a) -> NodeRecord& { return findNodeOrDefault(nodes, a).record; },
        netmailDirectoryWriter(command.netmail), command.archivers.get(), run.state.startTime});

    scanNetmailDirectory(command.netmail, requests, hooks);
    retryQueuedPackets(*command.outbound);

    if (hudsonMergeShared(command.hudson) != 0) run.state.hudsonUpdateFailed = 1;
    command.hudsonAtStart = hudsonCountExisting(command.hudson);
    dupOpen(command.dupes, run.config, run.systemDir);
    // Set only after the database is opened, so an earlier fatal exit does not try to save it.
    command.savesDupesAtFatalExit = true;
}
