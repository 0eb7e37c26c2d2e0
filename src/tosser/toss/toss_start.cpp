#include "tosser/toss/toss_start.h"
#include "common/fatal_exit.h"

#include "common/logging.h"
#include "common/run_state.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_merge.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/netmail_scan.h"
#include "tosser/commit/crash_recovery.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/nodes/disconnect_reports.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/area_of_message.h"
#include "tosser/toss/toss_run.h"
#include "transport/file_attach.h"
#include "transport/outbound_purge.h"

namespace {

// The netmail directory pass keeps the node table's waiting-bundle totals; requests stay untouched.
class TossNetmailHooks : public NetmailScanHooks {
public:
    explicit TossNetmailHooks(TossRun& toss) : toss_(toss) {}
    void clearBundles() override { clearBundleTotals(toss_.nodes); }
    void addWaitingBundle(const FtnAddress& node, int64_t bytes) override {
        ::addWaitingBundle(toss_.nodes, node, bytes);
    }
    void purgeOutbound(RunContext& run) override { ::purgeOutbound(run.config); }

private:
    TossRun& toss_;
};

void makePacketOutput(TossRun& toss) {
    RunContext& run = toss.run;
    toss.archivers = std::make_unique<ArchiverJobs>(archiverJobLimit());
    toss.bundler = std::make_unique<OutboundContext>(OutboundContext{
        run.config, [&toss](const FtnAddress& a) -> NodeRecord& { return findNodeOrDefault(toss.nodes, a).record; },
        netmailDirectoryWriter(run), toss.archivers.get(), run.state.startTime});
    toss.output = std::make_unique<PacketOutput>(run.config, toss.areas.links, run.msgIdSerial);
    toss.output->outboundDir = run.directory(run.config.outboundPath);
    toss.output->inboundDir = toss.inboundDir;
    toss.output->runStart = run.state.startTime;
    toss.output->handOver = bundlerHandOver(*toss.bundler);
}

}  // namespace

void startToss(TossRun& toss) {
    RunContext& run = toss.run;
    hudsonUseConfig(run.config, run.state.startTime);
    recoverCrashedRun(run, toss.command.jam);
    toss.inboundDir = run.directory(run.config.inboundPath);
    toss.reader = std::make_unique<PacketReader>(
        run.config, [&toss](const FtnAddress& a) { return toss.nodeRecord(a); }, run.state.startTime);
    loadNodes(toss.nodes, run);
    toss.routePoints = routePointNodes(toss.nodes);
    msgRunState().routePoints = toss.routePoints;
    loadAreas(run, toss.areas, toss.nodes, run.msgIdSerial);
    indexAliasTags(toss);
    makePacketOutput(toss);

    TossNetmailHooks hooks(toss);
    scanNetmailDirectory(run, toss.noAreaMgr, hooks);
    retryQueuedPackets(*toss.bundler);

    if (hudsonMergeShared() != 0) run.state.hudsonUpdateFailed = 1;
    hudsonCountExisting();

    dupOpen(run.config, run.systemDir);
    setFatalExitHook(dupSave);
    toss.badEchoPath = run.systemDir + "tolvo.bde";
    toss.badEchoes = readBadEchoList(toss.badEchoPath);
}
