/*
 * Decides from recipient and subject whether a message is personal, and writes the extra copy of
 * it. The tests leave the message alone; the writer puts a line in front of its text and takes it
 * away again, so the caller can go on with the same message.
 */
#include "tosser/toss/personal_mail.h"

#include <string>

#include "common/message/message_record.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "config/config_record.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"

namespace {

bool subjectHolds(const std::string& upperSubject, std::string_view topic) {
    // An empty topic would be found in every subject, hence the first test. The topic is compared
    // as it stands: one holding a lower-case ASCII letter never matches the upper-cased subject.
    return !topic.empty() && upperSubject.find(topic) != std::string::npos;
}

}  // namespace

bool isUserName(const ConfigRecord& cfg, std::string_view name) {
    if (name.empty()) return false;
    for (const ScanUserEntry& user : cfg.users)
        if (compareNoCase(fieldText(user.name), name) == 0) return true;
    return false;
}

bool isPersonalMessage(const ConfigRecord& cfg, const MessageRecord& message) {
    const std::string_view to = message.toName.view();
    if (!to.empty() && compareNoCase(to, fieldText(cfg.sysopName)) == 0) return true;
    std::string subject(message.subject.view());
    for (char& c : subject) c = toUpperAscii(c);
    if (subjectHolds(subject, fieldText(cfg.topic1)) || subjectHolds(subject, fieldText(cfg.topic2))) return true;
    return isUserName(cfg, to);
}

void writePersonalCopy(NetmailDirectory& netmail, MessageRecord& message, std::string_view firstLine) {
    RunContext& run = netmail.run;
    if (msgTargetDirectory(run, MsgTarget::personal).empty()) return;
    message.text.insert(0, firstLine);
    static_cast<void>(writeMsg(netmail, message, MsgTarget::personal,
                               MsgWriteMode::temporary));  // a copy; a failure is said on the console
    // Removes just the inserted length, also after a failed write.
    message.text.erase(0, firstLine.size());
}
