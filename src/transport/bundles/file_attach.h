#pragma once
// File-attach netmail that announces a bundle to mailers which read the netmail directory.
#include <functional>
#include <string>

#include "common/address/ftn_address.h"

struct NetmailDirectory;
struct MessageRecord;
struct NodeRecord;
struct RunContext;

// Writes a new .MSG for the record into the netmail directory: number written, or -1.
using NetmailWriter = std::function<int(MessageRecord& record)>;
// The run's netmail directory, final .msg names.
NetmailWriter netmailDirectoryWriter(NetmailDirectory& netmail);

// From "ARCmail" to the node's SysOp, subject the bundle path, attributes and the FLAGS
// kludge by the node's "Netmail/flo status"; compressed bundles are truncated after
// sending (TFS), loose packets deleted (KFS). Dated now.
void fillFileAttachMessage(MessageRecord& record, const std::string& bundlePath, const FtnAddress& origin,
                           const FtnAddress& destination, const NodeRecord& node, bool compressed);

// 0 when the message was written, else 1. A path longer than the subject field is refused.
[[nodiscard]] int createFileAttachNetmail(const NetmailWriter& writeNetmail, unsigned maxMsgSizeKb,
                                          const std::string& bundlePath, const FtnAddress& origin,
                                          const FtnAddress& destination, const NodeRecord& node, bool compressed);
