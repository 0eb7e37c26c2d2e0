/*
 * Lends the mail sender pointers to the node records, the netmail directory and a new session,
 * which stay valid until it returns.
 */
#include "tosser/pack/smtp_pass.h"

#include <vector>

#include "tosser/run/command_run.h"
#include "transport/smtp/smtp_waiting.h"

void sendWaitingSmtpMail(CommandRun& command) {
    std::vector<NodeRecord*> nodes;
    for (NodeEntry& entry : command.nodes.entries) nodes.push_back(&entry.record);
    SmtpSession session;
    SmtpWaitingRun run{command.netmail, nodes, session};
    sendWaitingMail(run);
}
