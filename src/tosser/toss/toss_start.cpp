/*
 * Prepares a Toss run before its first packet: opens the command with the netmail directory pass,
 * handles lists from earlier runs, then creates the packet reader and output that tossDirectory
 * uses.
 */
#include "tosser/toss/toss_start.h"

#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/netmail_scan.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_output.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/area_of_message.h"
#include "tosser/toss/toss_run.h"
#include "tosser/uplinks/bcl_receive.h"
#include "transport/bundles/outbound_purge.h"

namespace {

// The netmail directory pass answers requests and keeps the node table's waiting-bundle totals.
class TossNetmailHooks : public RequestHooks {
public:
    // The base class gets the command for answering requests; the overrides add bundle totals and
    // the outbound purge.
    explicit TossNetmailHooks(TossRun& toss) : RequestHooks(toss.command), toss_(toss) {}
    void clearBundles() override { clearBundleTotals(toss_.nodes); }
    void addWaitingBundle(const FtnAddress& node, int64_t bytes) override {
        ::addWaitingBundle(toss_.nodes, node, bytes);
    }
    void purgeOutbound(NetmailDirectory& netmail) override {
        ::purgeOutbound(netmail.run.config, toss_.command.bundles);
    }

private:
    TossRun& toss_;
};

}  // namespace

void startToss(TossRun& toss) {
    RunContext& run = toss.run;
    TossNetmailHooks hooks(toss);
    // With /A requests are skipped, but the hooks are passed all the same.
    openCommand(toss.command, toss.noAreaMgr ? NetmailRequests::skip : NetmailRequests::answer, hooks);
    toss.inboundDir = run.directory(run.config.inboundPath);
    // Lists already lying in inbound came with no packet of this run: none of them is taken.
    receiveBclFiles(toss.command, {});
    receiveBclFiles(toss.command, {}, nullptr, BclSource::localPackets);
    // The lookup holds a reference to toss, which owns the reader, and searches the node table
    // anew on each call.
    toss.reader = std::make_unique<PacketReader>(
        run.config, [&toss](const FtnAddress& a) { return toss.nodeRecord(a); }, run.state.startTime);
    indexAliasTags(toss);
    toss.output =
        std::make_unique<PacketOutput>(commandPacketOutput(toss.command, toss.areas.links, PacketBundling::closedName));
    toss.badEchoPath = run.systemDir + "tolvo.bde";
    // The path is kept because finishToss writes the list back to the same file.
    toss.badEchoes = readBadEchoList(toss.badEchoPath);
}
