#include "tosser/toss/toss_finish.h"
#include "common/run/error_state.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/run/command_close.h"
#include "tosser/run/command_output.h"

#include <set>
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/run_context.h"

#include "config/records/area_record.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_maintain.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/areas/area_save.h"
#include "tosser/run/command_run.h"
#include "tosser/run/hudson_finish.h"
#include "tosser/toss/toss_commit.h"
#include "tosser/toss/toss_run.h"
#include "tosser/toss/toss_summary.h"

namespace {

void sendNewMailWarning(TossRun& toss) {
    RunContext& run = toss.run;
    if (!(run.config.mailOptions & kMailNewMailWarning) || toss.run.state.counters.personal.total == 0) return;
    logMessage("Send warning for new mail", LOG_ALWAYS);
    MessageRecord& m = *run.message;
    m.clear();
    m.fromName.set("Tolvo");
    m.toName.set(fieldText(run.config.sysopName));
    m.subject.set("New messages");
    m.attribute = kAttrPrivate;
    m.origin = m.destination = run.config.akaList[0].address;
    m.text = "New personal netmail and/or echomail messages have arrived on your system!\r\r" + tearLineText();
    // A notice only: a failure is said on the console.
    static_cast<void>(
        writeLocalMsg(toss.command.netmail, m, MsgTarget::netmail, MsgWriteMode::final, run.newMsgIdSerial()));
}

void writeSummaryFiles(const TossRun& toss) {
    const RunCounters& c = toss.run.state.counters;
    // A run that saw no echomail at all returns here and leaves the files of an earlier run as
    // they are.
    if (c.echo.total == 0 && c.dup.total == 0 && c.bad.total == 0) return;
    const TossSummary summary = collectTossSummary(toss);
    const std::string tossedList(fieldText(toss.cfg.tossedAreasList));
    // A list that cannot be written is logged and nothing more; the summary below is still tried.
    if (!tossedList.empty() && !writeTossedAreasList(tossedList, summary.areas))
        logPrintf(LOG_ALWAYS, "Can't write %s", tossedList.c_str());
    const std::string summaryFile(fieldText(toss.cfg.tossSummaryFile));
    if (!summaryFile.empty() && !writeTossSummary(summaryFile, summary))
        logPrintf(LOG_ALWAYS, "Can't write %s", summaryFile.c_str());
}

// Reply chains and the Hudson sort are maintenance work of their own; this version leaves them to later runs of
// a program that has them and says so.
// Each JAM base this run committed messages to gets its reply chains rebuilt (no purging).
void updateReplyChains(TossRun& toss) {
    const RunState& state = toss.run.state;
    if (!(toss.cfg.mbOptions & kMbUpdateReplyChains) || state.counters.jam == 0) return;
    // The next run's recovery cuts the bases back to the journal's marks: a rewritten base would not match them.
    if (toss.journal.isOpen()) {
        logMessage("Updating reply chains: left for the run after the recovery", LOG_ALWAYS);
        return;
    }
    logMessage("Updating reply chains: Start", LOG_ALWAYS);
    toss.command.jam.closeAll();  // the maintenance replaces the files
    std::set<std::string> done;
    int64_t saved = 0;
    for (const AreaEntry& area : toss.areas.areas) {
        if (area.jamPath.empty() || area.tossedCommitted == 0 || !done.insert(area.jamPath).second) continue;
        AreaRecord record{};
        record.areaName.set(area.areaTag);
        record.jamBase.set(area.jamPath);
        const JamMaintainRequest request{record, JamMaintainOptions{}, fieldText(toss.cfg.sysopName),
                                         static_cast<uint32_t>(state.startTime + jamDateOffset()),
                                         toss.command.jam.settings().sharing};
        (void)jamMaintainArea(request, saved);
    }
    logMessage("Updating reply chains: End", LOG_ALWAYS);
}

// The next run's recovery cuts the Hudson files back to the journal's marks: a sorted base would not match them.
HudsonNewMessages hudsonNewMessages(const TossRun& toss) {
    const RunState& state = toss.run.state;
    if (state.counters.hudson.total == 0 || state.mailBomb) return HudsonNewMessages::none;
    if (!toss.journal.isOpen()) return HudsonNewMessages::written;
    if (toss.cfg.mbOptions & (kMbSortNewMessages | kMbUpdateReplyChains))
        logMessage("Sorting and linking the Hudson base: left for the run after the recovery", LOG_ALWAYS);
    return HudsonNewMessages::none;
}

// Requests tossed into the netmail directory are answered now that their packets are committed; with netmail
// still under a temporary name they wait for the next run's pass, which must not delete it.
void answerTossedRequests(TossRun& toss) {
    const MsgRunState& msgs = toss.command.netmail.state;
    // Personal copies under temporary names hold the pass back as well, not just netmail. The flag
    // from tossNetmail spares the directory scan when no request came in.
    if (!toss.requestsTossed || toss.noAreaMgr || !msgs.tempNetmail.empty() || !msgs.tempPersonal.empty()) return;
    RequestHooks hooks(toss.command);
    scanNetmailDirectory(toss.command.netmail, NetmailRequests::answer, hooks);
}

}  // namespace

// Only reads the run's state. Areas without activity are left out, while links are all listed,
// even with zero counts.
TossSummary collectTossSummary(const TossRun& toss) {
    const RunCounters& c = toss.run.state.counters;
    TossSummary s;
    s.startTime = toss.run.state.startTime;
    s.version = versionLong();
    s.badBoard = toss.cfg.badBoard;
    s.badTotal = c.bad.total;
    s.echoTotal = c.echo.total;
    s.dupTotal = c.dup.total;
    for (const AreaEntry& area : toss.areas.areas) {
        // An area that received nothing but duplicates still gets its row.
        if (area.tossedCommitted == 0 && area.dupsCommitted == 0) continue;
        SummaryArea row;
        row.tag = area.areaTag;
        // A JAM path takes precedence over a board number, so an area with both is listed as JAM.
        // Without a path, board 0 means that the area has no base.
        row.base = !area.jamPath.empty() ? SummaryArea::Base::jam
                   : area.board == 0     ? SummaryArea::Base::none
                                         : SummaryArea::Base::hudson;
        row.board = area.board;
        row.messages = area.tossedCommitted;
        row.dups = area.dupsCommitted;
        s.areas.push_back(std::move(row));
    }
    for (size_t i = 0; i < toss.areas.links.size(); ++i) {
        const LinkEntry& link = toss.areas.links[i];
        s.links.push_back(
            {formatAddress(link.linkAddress), link.msgsReceived, link.dupsReceived, link.secViolations, link.msgsSent});
    }
    s.notInExportList = toss.notInExportList;
    return s;
}

void finishToss(TossRun& toss) {
    RunContext& run = toss.run;
    RunState& state = toss.run.state;
    const bool closed = closeCommandOutput(toss.command, *toss.output);
    if (!toss.badEchoes.entries.empty() && !writeBadEchoList(toss.badEchoPath, toss.badEchoes))
        logPrintf(LOG_ALWAYS, "Can't write %s", toss.badEchoPath.c_str());
    sendNewMailWarning(toss);
    // Its journal stays for the recovery to cut again.
    if (!hudsonCloseWrite(toss.command.hudson, HudsonFiles::temporaryWhenSharing)) toss.cutBackFailed = true;
    answerTossedRequests(toss);
    const CommandClosed commandClosed = closeCommand(toss.command);
    // Committed netmail still under its temporary name gets one more try; else the journal keeps it for the
    // recovery, as the next start deletes temporary names.
    const MsgRunState& msgs = toss.command.netmail.state;
    const bool named = (msgs.tempNetmail.empty() && msgs.tempPersonal.empty()) || finishTempMsgs(toss.command.netmail);
    endTossJournal(toss, closed && commandClosed.dupesSaved && named);
    writeSummaryFiles(toss);
    updateReplyChains(toss);
    saveAreas(run, toss.areas, AreaRun::toss, state.startTime);
    finishHudsonBase(toss.command, HudsonFinishKind::toss, hudsonNewMessages(toss));
}
