#pragma once
// The SMTP pass at the end of Pack and Mgr: what waits for nodes with an e-mail address (flow-file lines, or
// file-attach netmail) is mailed to them, then truncated or deleted as announced.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/records/node_record.h"
#include "transport/smtp/smtp_client.h"

struct NetmailDirectory;

struct SmtpWaitingRun {
    NetmailDirectory& netmail;
    std::span<NodeRecord* const> nodes;  // the node table, in table order
    SmtpSession& session;
};

enum class AfterSending { leave, truncate, remove };

// One mail with the files of fileList to the node. 1 when sent (then each file truncated or deleted), 0 when not
// (nothing changed; also after a stop signal). Only files inside the inbound, the outbound (its zone and point
// directories) or a file box are sent or changed. mailKey names the mail for its Message-ID (a netmail's MSGID).
[[nodiscard]] int sendToNode(SmtpWaitingRun& run, const NodeRecord& node, const std::vector<std::string>& files,
                             AfterSending after, std::string_view mailKey);

// Does nothing unless "Send smtp" is on; ends with closeSmtp.
void sendWaitingMail(SmtpWaitingRun& run);
