/*
 * Takes one netmail through address completion, the Via line, the attach check, the personal copy
 * and point routing, then forwards it or stores it for this system. Both ways end in the same
 * write step, which counts the message for the packet or records the failure in the run state. The
 * message is changed in place, so the order of the steps decides what each later test and each
 * written file sees.
 */
#include "tosser/toss/netmail_toss.h"

#include <cerrno>
#include "common/run/error_state.h"

#include <cstdio>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/point_routing.h"
#include "tosser/areamgr/areamgr_names.h"
#include "tosser/ping/ping_answer.h"
#include "tosser/toss/netmail_rules.h"
#include "tosser/toss/personal_mail.h"
#include "tosser/toss/remote_attach.h"
#include "tosser/toss/toss_run.h"

namespace {

bool forThisSystem(const TossRun& toss, const MessageRecord& m) {
    return findAkaNoZone(toss.cfg.akaList, m.destination) >= 0;
}

void personalCopy(TossRun& toss, MessageRecord& m) {
    if (!(toss.cfg.mailOptions & kMailIncludeNetmail) || !isPersonalMessage(toss.cfg, m)) return;
    writePersonalCopy(toss.command.netmail, m, "AREA: Netmail  SOURCE: " + formatAddress(m.origin) + "\r");
}

TossOutcome write(TossRun& toss, MessageRecord& m, MsgWriteMode mode) {
    if (writeMsg(toss.command.netmail, m, MsgTarget::netmail, mode) < 0) {
        toss.run.state.fail(ErrorState::netmailWrite, msgTargetDirectory(toss.run, MsgTarget::netmail), errno);
        return TossOutcome::failed();
    }
    ++toss.packetNetmails;
    return TossOutcome::placed();
}

TossOutcome forward(TossRun& toss, MessageRecord& m) {
    const NodeEntry* destination = findNode(toss.nodes, m.destination);
    const TransitKind kind =
        markInTransit(m, toss.source.trust, toss.cfg.akaList, destination ? &destination->record : nullptr);
    toss.progress.note(kind == TransitKind::localSecure ? " (local secure)" : " (in transit)");
    if (isLockedTransitAttach(m)) {
        // The literal is split because F is a hex digit: in one piece, "\x01F" would be the single
        // character 0x1F, followed by "LAGS LOK".
        m.text.insert(0,
                      "\x01"
                      "FLAGS LOK\r");
        return write(toss, m, MsgWriteMode::finalReadOnly);
    }
    return write(toss, m, MsgWriteMode::temporary);
}

}  // namespace

// AreaMgr and PING requests for us are stored like any netmail and answered by the request pass at the end of the
// toss, once the packet that brought them is committed; netmail in transit to "PING" gets its TRACE answer here.
TossOutcome tossNetmail(TossRun& toss, MessageRecord& m) {
    zonesFromKludges(m, toss.cfg.akaList);
    bool forUs = forThisSystem(toss, m);
    addVia(m.text, toss.cfg.akaList, toss.source.akaIndex, ViaPlace::atEnd, "Toss");
    if (toss.source.trust == PacketTrust::checked) checkRemoteAttach(m, toss.inboundDir);
    // The copy is made after the Via line and the attach check, but before the attributes are
    // masked and before routing can change the destination.
    if (forUs) personalCopy(toss, m);

    toss.progress.note("NETMAIL");
    // Masking comes before forward, so the Local, InTransit and KillSent bits found there are our
    // own marking and not the sender's.
    m.attribute &= kNetmailKeptAttributes;

    // Routing may change the destination, so the test is repeated; a message first taken as ours
    // can then still be forwarded.
    if (forUs && routeToOwnPoint(m, toss.routePoints, toss.cfg.akaList)) forUs = forThisSystem(toss, m);
    if (!forUs) {
        // The request itself is forwarded whether or not the answer could be written.
        if (traceEnabled(toss.cfg) && isPingName(m.toName.view()))
            static_cast<void>(answerPing(toss.command.netmail, m, -1));  // logged
        return forward(toss, m);
    }
    if (isAreaMgrName(m.toName.view()) || (pingEnabled(toss.cfg) && isPingName(m.toName.view())))
        toss.requestsTossed = true;

    if (isSysopName(toss.cfg, m.toName.view())) {
        // Without a configured name the recipient stays as it came.
        if (!fieldText(toss.cfg.sysopName).empty()) m.toName.set(fieldText(toss.cfg.sysopName));
        ++toss.run.state.counters.sysopNetmail;
    }
    return write(toss, m, MsgWriteMode::temporary);
}
