/*
 * Decides where one message goes and turns the result into what the caller needs. Packet messages
 * and bad board messages share the area lookup and tossEchomail, but only tossMessage stores a bad
 * message on the bad board; retossMessage leaves it there. Both rely on toss.source describing the
 * sender.
 */
#include "tosser/toss/toss_message.h"

#include <cstdio>

#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "config/run_context.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/area_of_message.h"
#include "tosser/toss/bad_message.h"
#include "tosser/toss/echomail_toss.h"
#include "tosser/toss/netmail_toss.h"
#include "tosser/toss/personal_mail.h"
#include "tosser/toss/toss_run.h"

namespace {

// Stores nothing on the bad board itself: the bad outcome makes tossMessage do that. A personal
// message also gets its copy here.
TossOutcome unknownArea(TossRun& toss, MessageRecord& m) {
    toss.progress.note("-> Bad message");
    if (isPersonalMessage(toss.cfg, m)) writePersonalCopy(toss.command.netmail, m, "AREA: Bad Messages\r");
    return TossOutcome::bad("Area not in configuration");
}

// The netmail and bad area codes are negative, so both must be handled before the value is used as
// a table index.
TossOutcome place(TossRun& toss, MessageRecord& m) {
    const int area = areaOfMessage(toss, m.text);
    if (area == kNetmailArea) return tossNetmail(toss, m);
    if (area == kBadArea) return unknownArea(toss, m);
    return tossEchomail(toss, m, toss.areas.areas[static_cast<size_t>(area)]);
}

// The sender as the re-toss knows it: the addresses noted on the message; the node table tells the rest.
void takeNotedSource(TossRun& toss, const BadBoardMessage& bad) {
    TossSource& source = toss.source;
    // Trust and password result fall back to checked and not verified, as the message carries only
    // addresses.
    source = TossSource{};
    source.origin = bad.source;
    source.destination = bad.destination;
    source.node = findNode(toss.nodes, bad.source);
    source.links = linksWithAddress(toss.areas.links, bad.source);
}

}  // namespace

ErrorState tossMessage(TossRun& toss, MessageRecord& m) {
    const TossOutcome outcome = place(toss, m);
    // Only this outcome still needs a write, whose error state is returned directly; a failed one
    // has already set the run's state.
    if (outcome.kind == TossOutcome::Kind::bad)
        return storeBadMessage(toss.command.hudson, toss.run.state, m, outcome.reason, toss.source.origin,
                               toss.source.destination, toss.cfg.badBoard);
    return toss.run.state.errorState;
}

RetossResult retossMessage(TossRun& toss, BadBoardMessage& bad) {
    takeNotedSource(toss, bad);
    MessageRecord& m = bad.message;
    // Netmail has no business on the bad board: it is left there for the SysOp, like unknown areas.
    const int area = areaOfMessage(toss, m.text);
    if (area < 0) return RetossResult::Keep;
    // Works on the caller's record, since m refers to bad.message.
    removeBadBoardKludges(m);
    const TossOutcome outcome = tossEchomail(toss, m, toss.areas.areas[static_cast<size_t>(area)]);
    switch (outcome.kind) {
        case TossOutcome::Kind::placed: return RetossResult::Moved;
        case TossOutcome::Kind::bad: return RetossResult::Keep;
        case TossOutcome::Kind::failed: break;
    }
    return RetossResult::Failed;
}
