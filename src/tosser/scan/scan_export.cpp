/*
 * Sends one scanned message on its way, as netmail through the netmail directory or as echomail
 * through packets for the links of its area. Both paths keep the same order: the output is written
 * in an unfinished state, its source is noted in the journal, a Hudson message is marked sent, and
 * then the output is made final. A failure on the way returns 1 before the later steps, while a
 * message that is passed over returns 0 so that the scan goes on. Duplicate keys and counters
 * follow the commit.
 */
#include "tosser/scan/scan_export.h"

#include <cerrno>
#include <cstring>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/message/tear_line.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "config/records/netmail_board.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/msg/msg_flags.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/scan_journal.h"
#include "transport/packets/packet_writer.h"

namespace {

constexpr std::string_view kOriginLine = " * Origin:";

// Gives callers the 1 they return as a write failure, so a message without a journal entry is not
// marked sent.
int journalFailed(const RunContext& run) {
    logPrintf(LOG_ALWAYS, "Can't write %s: %s", printableText(scanJournalPath(run.systemDir)).c_str(),
              std::strerror(errno));
    return 1;
}

// Turns a message from a netmail board into a file of the netmail directory, adding MSGID and INTL
// only where they are needed. The file keeps a temporary name until the journal entry is made and
// the Hudson message is marked.
int exportBaseNetmail(ScanExport& scan, MessageRecord& message) {
    RunContext& run = scan.command.run;
    const ConfigRecord& cfg = run.config;
    message.attribute |= kAttrLocal;
    // Unless the settings keep exported netmail, the copy is flagged to be deleted once it has
    // been sent.
    if (!(cfg.mailOptions & kMailKeepExportedNetmail)) message.attribute |= kAttrKillSent;
    if (flagsKludgeBits(message.text) & kFlagsFrq) message.attribute |= kAttrFileRequest;
    pointsFromKludges(message, cfg.akaList);
    if (findLine(message.text, "\x01MSGID:") == std::string::npos) {
        // The last serial goes in through a local variable and back into the configuration, which
        // is written out at the end of the run, so the numbering carries on from there.
        uint32_t last = run.config.lastMsgIdSerial;
        uint32_t serial = nextMsgIdSerial(scan.serial, last);
        run.config.lastMsgIdSerial = last;
        addMsgId(message, 0, serial);
    }
    // Zone 2 to zone 1 gets an INTL line when it has none; zone 2 to zone 2 does not.
    if (message.origin.zone != message.destination.zone) addIntlIfMissing(message, 0);
    if (writeMsg(scan.command.netmail, message, MsgTarget::netmail, MsgWriteMode::temporary) < 0) return 1;
    logPrintf(LOG_NETEXP, "Netmail message for %s moved to netmail directory",
              formatAddress(message.destination).c_str());
    // lastRead is the record the Hudson reader took last, so no other record may be read between
    // the scan's read and this point. An empty path tells the journal that the source is not a JAM
    // base.
    const ScanSource source{static_cast<uint32_t>(scan.command.hudson.writer().lastRead), {}};
    if (scan.journal && !scan.journal->recordNetmail(scan.command.netmail, source)) return journalFailed(run);
    // Must come before the temporary names are ended: when marking fails, the return leaves this
    // message under its temporary name.
    if (hudsonMarkSent(scan.command.hudson, message) != 0) return 1;
    // What keeps its temporary name is listed for the next commit to try again.
    static_cast<void>(finishTempMsgs(scan.command.netmail));
    ++run.state.counters.baseNetmail;
    return 0;
}

// Start of the last non-empty line before position (a line start); npos when there is none.
size_t previousLineStart(std::string_view text, size_t position) {
    // In "Hi\r--- X\r\r * Origin:" the origin starts at 10. The loop steps back over both line
    // ends to 8, the search from 7 finds the CR at 2, and the result is 3, the start of the tear
    // line.
    size_t end = position;
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    // Only line ends, or nothing at all, stand before the position.
    if (end == 0) return std::string_view::npos;
    size_t before = text.find_last_of("\r\n", end - 1);
    return before == std::string_view::npos ? 0 : before + 1;
}

// A message without an origin line gets tear and origin at its end. One that has an origin keeps
// it, and its tear line is touched only when the settings ask for a new one.
void addOriginAndTear(MessageRecord& message, const AreaEntry& area, const AreaTable& table, const ConfigRecord& cfg,
                      const std::string& tear) {
    std::string& text = message.text;
    size_t origin = findLine(text, kOriginLine);
    if (origin == std::string::npos) {
        // Closes an unfinished last line, as the tear would otherwise run on from the user's text.
        if (!text.empty() && text.back() != '\r' && text.back() != '\n') text.push_back('\r');
        text += tear + std::string(kOriginLine) + " " + table.originTextOf(area) + " (" +
                formatAddress(akaAddress(cfg.akaList, area.originAka, AkaFallBack::mainAddress)) + ")\r";
        return;
    }
    if (!(cfg.mbOptions & kMbReTear)) return;
    size_t previous = previousLineStart(text, origin);
    std::string_view line =
        previous == std::string::npos ? std::string_view{} : std::string_view(text).substr(previous);
    // "---" and "--- name" count as a tear line and are replaced in place. A ruler such as "----"
    // is text, so the new tear goes between it and the origin; the same branch serves an origin
    // with no line before it.
    if (line.starts_with("---") && !line.starts_with("----")) {
        deleteFirstLine(text, previous);
        insertText(text, previous, tear);
    } else {
        insertText(text, origin, tear);
    }
}

// True when the sender is the sysop or a listed user, or when the subject contains one of the
// topics; case is ignored. Empty topics are passed over because an empty text would be found in
// any subject, and empty user names would match a blank sender.
bool wantedInPersonalMail(const MessageRecord& message, const ConfigRecord& cfg) {
    if (compareNoCase(message.fromName.view(), fieldText(cfg.sysopName)) == 0) return true;
    for (std::string_view topic : {fieldText(cfg.topic1), fieldText(cfg.topic2)})
        if (!topic.empty() && findNoCase(message.subject.view(), topic) != std::string::npos) return true;
    for (const ScanUserEntry& user : cfg.users) {
        std::string_view name = fieldText(user.name);
        if (!name.empty() && compareNoCase(message.fromName.view(), name) == 0) return true;
    }
    return false;
}

}  // namespace

int exportScannedMessage(ScanExport& scan, MessageRecord& message, uint16_t board, AreaEntry* jamArea,
                         uint32_t jamNumber) {
    RunContext& run = scan.command.run;
    const ConfigRecord& cfg = run.config;
    const TearLine tear = tearLine(cfg.tearType, fieldText(cfg.customTear));

    if (board != 0 && isNetmailBoard(cfg, board)) return exportBaseNetmail(scan, message);
    AreaEntry* area = board != 0 ? scan.table.findBoardArea(board) : jamArea;
    // The return of 0 keeps one stray message from ending the whole scan.
    if (!area) {
        logPrintf(LOG_ALWAYS, "Found message in unknown message base board (#%u)", static_cast<unsigned>(board));
        if (board != 0) static_cast<void>(hudsonMarkSent(scan.command.hudson, message));  // else found again
        return 0;
    }
    // Nothing is sent from an inactive or local area, and a Hudson message there is not marked
    // sent either.
    if (!(area->options & kAreaActive) || (area->options & kAreaLocal)) return 0;
    logPrintf(LOG_ECHOEXP, "Echomail message, area %s", area->areaTag.c_str());
    // All attributes but private are dropped, and private survives only in an area that allows it:
    // private plus local becomes private there and 0 elsewhere.
    message.attribute = (area->options & kAreaPrivate) && (message.attribute & kAttrPrivate) ? kAttrPrivate : 0;
    // A copy for this message; the export bits of the area must stay as they are for the next one.
    ExportBits bits = area->exportBits;

    addOriginAndTear(message, *area, scan.table, cfg, tear.text);
    if (tear.withTid) addTid(message.text);
    // Inserted at 0 after the tear, origin and TID work, so that the AREA line stands in front of
    // all of them.
    insertText(message.text, 0, "AREA:" + area->areaTag + "\r");

    buildSeenByPath(message, bits, *area, nullptr, scan.table.links, cfg, scan.work);
    if (writeEchomail(scan.out, message, area->options, bits) != 0) return 1;
    if (scan.journal) {
        // A JAM message is noted by number and base path, a Hudson message by record number with
        // an empty path.
        const ScanSource source = board != 0
                                      ? ScanSource{static_cast<uint32_t>(scan.command.hudson.writer().lastRead), {}}
                                      : ScanSource{jamNumber, area->jamPath};
        if (!scan.journal->record(scan.out, source)) return journalFailed(run);
    }
    // Comes before the commit, so packets whose message could not be marked are not committed
    // here. If the run breaks off between the two steps, the journal already knows the packets.
    if (board != 0 && hudsonMarkSent(scan.command.hudson, message) != 0) return 1;
    if (commitPackets(scan.out) != 0) return 1;

    // Copies for the sysop, after the export is committed: a failure is said on the console and costs only the copy
    // (a sent-echo copy gives -1 even when written).
    if (!run.directory(cfg.sentEchoPath).empty())
        static_cast<void>(writeMsg(scan.command.netmail, message, MsgTarget::sentEcho, MsgWriteMode::final));
    if ((cfg.mbOptions & kMbIncludeSentMail) && !run.directory(cfg.persMailPath).empty() &&
        wantedInPersonalMail(message, cfg))
        static_cast<void>(writeMsg(scan.command.netmail, message, MsgTarget::personal, MsgWriteMode::final));

    // Reached only after the commit, so a failed export leaves no duplicate key and no count
    // behind.
    dupCheck(scan.command.dupes, message, area->tagCrc);
    dupSnapshot(scan.command.dupes);
    // The committed count moves together with the plain one because the packets are final by now.
    ++area->tossed;
    ++area->tossedCommitted;
    run.state.counters.echo.add();
    run.state.counters.echo.commit();
    return 0;
}
