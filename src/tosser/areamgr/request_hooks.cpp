/*
 * Connects the netmail pass to the AreaMgr and PING code; mgr_ carries the refusal counts and the
 * open answer from one request to the next.
 */
#include "tosser/areamgr/request_hooks.h"

#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/areamgr/areamgr_names.h"
#include "tosser/ping/ping_answer.h"
#include "tosser/run/command_run.h"

// The leading :: is needed: without it the member would call itself endlessly.
bool RequestHooks::isAreaMgrName(std::string_view toName) { return ::isAreaMgrName(toName); }

void RequestHooks::areaMgrAnswered(AnswerCommit commit) { endAreaMgrAnswer(command_, mgr_, commit); }

bool RequestHooks::isPingName(std::string_view toName) { return ::isPingName(toName); }

int RequestHooks::processAreaMgr(NetmailDirectory& netmail, const MsgEntry&) {
    return processAreaMgrRequest(command_, mgr_, *netmail.run.message);
}

int RequestHooks::processPing(NetmailDirectory& netmail, const MsgEntry&, int akaIndex) {
    return answerPing(netmail, *netmail.run.message, akaIndex);
}
