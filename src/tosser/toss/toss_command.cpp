/*
 * Runs a whole toss in order: start, the retoss of the bad message board when asked for, the
 * journal, loose packets, bundles and the finish. The retoss opens and closes the Hudson writer
 * for itself before the journal begins, so the main toss opens it anew. Failures are kept in the
 * run state, which decides whether the journal and the loose packets are started.
 */
#include "tosser/commit/crash_recovery.h"

#include <cerrno>
#include "common/run/error_state.h"
#include "tosser/toss/toss_command.h"

#include <cstdio>

#include "common/run/exit_codes.h"
#include "common/run/run_state.h"
#include "common/run/switch_parser.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_retoss.h"
#include "msgbase/hudson/hudson_writer.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/toss_bundles.h"
#include "tosser/toss/toss_commit.h"
#include "tosser/toss/toss_directory.h"
#include "tosser/toss/toss_finish.h"
#include "tosser/toss/toss_message.h"
#include "tosser/toss/toss_run.h"
#include "tosser/toss/toss_start.h"
#include "transport/packets/outbound_packets.h"

namespace {

void retossBadMessages(TossRun& toss) {
    std::puts("Tossing messages from bad message board...");
    HudsonBase& hudson = toss.command.hudson;
    hudsonOpenWrite(hudson, HudsonFiles::real);
    RetossHandlers handlers;
    handlers.toss = [&toss](BadBoardMessage& bad) { return retossMessage(toss, bad); };
    handlers.closeOutbound = [&toss] {
        // The commit result is held in a variable so that the link packets are flushed even when
        // the commit failed.
        const bool committed = commitPackets(*toss.output) == 0;
        return flushLinkPackets(*toss.output) && committed;
    };
    if (retossBadBoard(hudson, *toss.run.message, handlers) >= 0) {
        toss.run.state.counters.commitAll();
        toss.commitAreaCounters();
    }
    if (!hudsonCloseWrite(hudson, HudsonFiles::real)) toss.run.state.hudsonUpdateFailed = 1;
    // Starts a new span of duplicate keys, so the first journal commit does not carry those of the
    // retoss.
    dupSnapshot(toss.command.dupes);
}

}  // namespace

int tossCommand(CommandRun& command, int /*argc*/, char** /*argv*/) {
    TossRun toss(command);
    RunContext& run = command.run;
    toss.noAreaMgr = (run.switches & switchBit('A')) != 0;
    startToss(toss);
    if (run.switches & switchBit('B')) retossBadMessages(toss);

    hudsonOpenWrite(command.hudson, HudsonFiles::temporaryWhenSharing);
    // The journal's first record holds the Hudson commit point, so the writer is opened before it.
    if (run.state.errorState == ErrorState::none && !beginTossJournal(toss))
        run.state.fail(ErrorState::fileValidate, commitJournalPath(run), errno);
    if (run.state.errorState == ErrorState::none) {
        std::puts("Tossing messages...");
        // With 30 days the limit lies 2592000 seconds before the start. The 64-bit product
        // matters: past 24855 days it would not fit 32 signed bits.
        if (run.config.oldMsgDays != 0) toss.ageLimit = run.state.startTime - int64_t{run.config.oldMsgDays} * 86400;
        tossDirectory(toss, PacketDirectories::localThenInbound);
    }
    tossBundles(toss);
    finishToss(toss);
    return kExitOk;
}
