/*
 * Announces a bundle by a netmail message whose subject is the bundle's path.
 * createFileAttachNetmail checks the path length, has fillFileAttachMessage build the record and
 * hands it to a NetmailWriter, whose negative return counts as failure. netmailDirectoryWriter
 * makes the writer that stores into a netmail directory.
 */
#include "transport/bundles/file_attach.h"

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/time/date_time.h"
#include "config/records/node_record.h"
#include "msgbase/msg/netmail_dir.h"

namespace {
constexpr uint16_t kAttachAttributes = kAttrPrivate | kAttrFileAttached | kAttrKillSent | kAttrLocal;  // 0x0191
}  // namespace

// The returned function keeps a reference to netmail, so the directory object must outlive it.
NetmailWriter netmailDirectoryWriter(NetmailDirectory& netmail) {
    return [&netmail](MessageRecord& record) {
        return writeMsg(netmail, record, MsgTarget::netmail, MsgWriteMode::final);
    };
}

void fillFileAttachMessage(MessageRecord& record, const std::string& bundlePath, const FtnAddress& origin,
                           const FtnAddress& destination, const NodeRecord& node, bool compressed) {
    record.clear();
    record.fromName.set("ARCmail");
    record.toName.set(node.sysopName.empty() ? std::string_view("SysOp") : node.sysopName.view());
    record.subject.set(bundlePath);
    record.origin = origin;
    record.destination = destination;
    const uint8_t status = node.outStatus;
    record.attribute = kAttachAttributes;
    // The flags are added to the base set, so a crash node gets kAttachAttributes plus kAttrCrash.
    // A status that is neither hold nor crash leaves the base set alone.
    if (status == kOutStatusHold || status == kOutStatusHoldDirect) record.attribute |= kAttrHold;
    if (status == kOutStatusCrash || status == kOutStatusCrashDirect) record.attribute |= kAttrCrash;
    // The literal is split after \x01 because F is a hex digit and would otherwise be read as part
    // of the escape.
    std::string text = compressed ? "\x01"
                                    "FLAGS TFS"
                                  : "\x01"
                                    "FLAGS KFS";
    // A compressed bundle with status kOutStatusHoldDirect ends up with the text "\x01FLAGS TFS
    // DIR\r".
    if (status == kOutStatusHoldDirect || status == kOutStatusCrashDirect || status == kOutStatusDirect) text += " DIR";
    text += '\r';
    record.setText(text);
    timeToDate(record);
}

int createFileAttachNetmail(const NetmailWriter& writeNetmail, unsigned maxMsgSizeKb, const std::string& bundlePath,
                            const FtnAddress& origin, const FtnAddress& destination, const NodeRecord& node,
                            bool compressed) {
    // A cut subject would name another file (or none).
    if (bundlePath.size() > decltype(MessageRecord::subject)::kMaxLength) {
        logPrintf(LOG_ALWAYS, "Path too long for a file attach: %s", bundlePath.c_str());
        return 1;
    }
    // Calling an empty std::function would throw, so a missing writer is reported as an ordinary
    // failure.
    if (!writeNetmail) return 1;
    MessageRecord record(maxMsgSizeKb);
    fillFileAttachMessage(record, bundlePath, origin, destination, node, compressed);
    if (writeNetmail(record) < 0) return 1;
    logPrintf(LOG_OUTBOUND, "Created file attach netmail from %s to %s", formatAddress(origin).c_str(),
              formatAddress(destination).c_str());
    return 0;
}
