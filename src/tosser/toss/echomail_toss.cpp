#include "msgbase/hudson/hudson_files.h"

#include <cerrno>
#include "common/run/error_state.h"
#include "tosser/toss/echomail_toss.h"

#include <algorithm>
#include <cstdio>

#include "common/message/control_lines.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "config/run_context.h"
#include "msgbase/jam/jam_damage.h"
#include "msgbase/jam/jam_write.h"
#include "msgbase/message_base.h"
#include "tosser/areas/area_bases.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/hudson_store.h"
#include "tosser/toss/personal_mail.h"
#include "tosser/toss/toss_run.h"
#include "transport/packets/packet_writer.h"

namespace {

// An area is added once per message, so the list can hold the same index many times.
void countIn(TossRun& toss, size_t areaIndex) { toss.touchedAreas.push_back(static_cast<uint16_t>(areaIndex)); }

// Statistics of the sender go to the first link that has its address.
int firstSenderLink(const TossRun& toss) { return toss.source.links.empty() ? -1 : toss.source.links.front(); }

// A sender that is no link of the area, or that may not post there.
std::string securityViolation(TossRun& toss, const AreaEntry& area, int& counted) {
    counted = firstSenderLink(toss);
    // The first of the sender's links that may post decides, and later ones are not looked at. It
    // also becomes the link the violation is counted for. With levels 10 for the node and 20 for
    // the area, the message is refused.
    for (uint16_t link : toss.source.links) {
        if (!linkMayPost(area.exportBits.get(link))) continue;
        counted = link;
        if (toss.areas.links[link].node->writeLevel < area.writeLevel)
            return stringPrintf("%s has no write access to area", formatAddress(toss.source.origin).c_str());
        return {};
    }
    // Reached when none of the sender's links may post. Without the security option such a message
    // is still accepted.
    if (area.options & kAreaSecurity)
        return stringPrintf("%s is not connected to this area", formatAddress(toss.source.origin).c_str());
    return {};
}

bool tooOld(const TossRun& toss, const MessageRecord& m) {
    if (toss.ageLimit == 0) return false;
    const int64_t written = dateToTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
    // A negative time means the date could not be converted, and such a message is not treated as
    // old.
    return written >= 0 && written < toss.ageLimit;
}

TossOutcome storeDuplicate(TossRun& toss, MessageRecord& m, AreaEntry& area, size_t areaIndex) {
    const int sender = firstSenderLink(toss);
    if (sender < 0)
        ++toss.notInExportList.dups;
    else
        ++toss.areas.links[static_cast<size_t>(sender)].dupsReceived;
    toss.progress.note(" -> Duplicate message");
    addVia(m.text, toss.cfg.akaList, toss.source.akaIndex, ViaPlace::afterFirstLine, "Toss");
    if (storeInHudson(toss.command.hudson, toss.run.state.counters, m, toss.cfg.dupBoard, SeenByPath::keep) != 0) {
        toss.run.state.fail(ErrorState::hudsonDupWrite, hudsonFailedPath(toss.command.hudson), errno);
        return TossOutcome::failed();
    }
    ++area.dups;
    toss.run.state.counters.dup.add();
    countIn(toss, areaIndex);
    return TossOutcome::placed();
}

// Every line that begins with prefix is removed, the first of them at first.
void removeLines(std::string& text, std::string_view prefix, size_t first) {
    // The lines mostly follow each other: the next one is looked for only when the line now at "at" is another.
    for (size_t at = first; at != std::string::npos;) {
        deleteFirstLine(text, at);
        if (!std::string_view(text).substr(std::min(at, text.size())).starts_with(prefix))
            at = findLineFrom(text, prefix, at);
    }
}

// A message nobody else gets keeps its SEEN-BY and PATH only where the area imports them; in a Hudson base they
// become hidden kludge lines there.
void settleSeenByForLocalCopy(MessageRecord& m, const AreaEntry& area, const ControlLines& lines) {
    if (!(area.options & kAreaImportSeenByPath)) {
        removeLines(m.text, kSeenByLine, lines.firstSeenBy);
        // Removing a line makes no new line start: the first PATH line is still the first, or moved to where
        // the first SEEN-BY line was.
        if (lines.firstPath != ControlLines::none)
            removeLines(m.text, kPathLine,
                        findLineFrom(m.text, kPathLine, std::min(lines.firstPath, lines.firstSeenBy)));
        return;
    }
    // A JAM base takes the lines as they are, without the added control byte.
    if (!area.jamPath.empty()) return;
    // The insertion moves the line start to at + 1. Resuming at at + 2 lies behind that start, so
    // the same line is not found again and prefixed without end.
    for (size_t at = lines.firstSeenBy; at != std::string::npos; at = findLineFrom(m.text, kSeenByLine, at + 2))
        m.text.insert(at, 1, '\x01');
}

// The failure of a store, as each kind has always reported it.
TossOutcome storeFailed(TossRun& toss, const AreaEntry& area, BaseKind kind, const BaseStatus& status) {
    errno = status.error();
    if (kind == BaseKind::jam) {
        std::fputc('\n', stdout);
        logPrintf(LOG_ALWAYS, "Can't write JAM message to: %s", area.jamPath.c_str());
        toss.run.state.fail(ErrorState::jamEchoWrite, area.jamPath, status.error());
        return TossOutcome::failed();
    }
    if (status.code() == BaseStatusCode::full) logHudsonFull();
    toss.run.state.fail(ErrorState::hudsonEchoWrite, hudsonFailedPath(toss.command.hudson), status.error());
    return TossOutcome::failed();
}

// Into the area's own base; its SEEN-BY and PATH lines go with it only where the area imports them.
TossOutcome storeInArea(TossRun& toss, MessageRecord& m, const AreaEntry& area, size_t areaIndex) {
    if (area.isPassThrough()) return TossOutcome::placed();
    if (!(area.options & kAreaImportSeenByPath)) {
        m.seenBy.clear();
        m.path.clear();
    }
    BaseStatus status;
    MessageBase* base = toss.command.areaBases.open(areaIndex, area, status);
    const BaseKind kind = base ? base->kind() : areaBaseLocation(area).kind;
    uint32_t number = 0;
    if (base) status = base->append(m, MessageSource::received, number);
    if (!status.ok()) return storeFailed(toss, area, kind, status);
    if (kind == BaseKind::jam)
        ++toss.run.state.counters.jam;
    else
        toss.run.state.counters.hudson.add();
    return TossOutcome::placed();
}

}  // namespace

TossOutcome tossEchomail(TossRun& toss, MessageRecord& m, AreaEntry& area) {
    const size_t areaIndex = static_cast<size_t>(&area - toss.areas.areas.data());
    toss.progress.note(area.areaTag);
    m.seenBy.clear();
    m.tinySeenBy.clear();
    m.path.clear();
    m.ownPath.clear();
    if (isPersonalMessage(toss.cfg, m)) writePersonalCopy(toss.command.netmail, m);

    if (toss.source.trust == PacketTrust::checked) {
        int counted = -1;
        std::string violation = securityViolation(toss, area, counted);
        if (!violation.empty()) {
            if (counted < 0)
                ++toss.notInExportList.secViolations;
            else
                ++toss.areas.links[static_cast<size_t>(counted)].secViolations;
            toss.progress.note(" Security violation -> Bad message");
            return TossOutcome::bad(std::move(violation));
        }
    }
    if (tooOld(toss, m)) {
        toss.progress.note(" -> Old message");
        return TossOutcome::bad("Message too old");
    }
    // Before the duplicate check: a later "Toss /B" into the repaired base must not take it as a duplicate.
    if (!area.jamPath.empty() && jamDamageBeforeAppend(toss.command.jam, area.jamPath)) {
        toss.progress.note(" -> Damaged JAM base");
        return TossOutcome::bad("JAM base damaged");
    }
    ControlLines lines = findControlLines(m.text);
    if (dupCheck(toss.command.dupes, m, lines, area.tagCrc)) return storeDuplicate(toss, m, area, areaIndex);

    ++area.tossed;
    toss.run.state.counters.echo.add();
    countIn(toss, areaIndex);
    m.attribute = ((area.options & kAreaPrivate) && (m.attribute & kAttrPrivate)) ? kAttrPrivate : 0;

    ExportBits targets = area.exportBits;
    unsigned remaining = area.linkCount;
    for (uint16_t link : toss.source.links) {
        if (targets.get(link) == 0) continue;
        targets.clear(link);
        --remaining;
    }
    const int sender = firstSenderLink(toss);
    if (sender < 0)
        ++toss.notInExportList.received;
    else
        ++toss.areas.links[static_cast<size_t>(sender)].msgsReceived;

    if (remaining > 0) {
        buildSeenByPath(m, targets, area, nullptr, toss.areas.links, toss.cfg, toss.seenByWork, lines);
        if (writeEchomail(*toss.output, m, area.options, targets) != 0) {
            toss.run.state.fail(ErrorState::echoPacketWrite, toss.output->outboundDir, errno);
            return TossOutcome::failed();
        }
    } else {
        settleSeenByForLocalCopy(m, area, lines);
    }

    return storeInArea(toss, m, area, areaIndex);
}
