/*
 * Turns reply text into netmail for the managed node and, if there is one, the maintainer. Paged
 * listings collect text until the counted lines run out, then go through the same writer as single
 * replies, which adds the footer and builds one message per recipient. Messages are written as
 * temporary.
 */
#include "tosser/areamgr/areamgr_reply.h"

#include <algorithm>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/records/node_record.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_handle.h"

namespace {

constexpr std::string_view kContinuedEnd = "\r*** Listing is continued in the next message ***\r";
constexpr std::string_view kContinuedStart = "*** Following list is a continuation of the previous message ***\r\r";

std::string footerText(const RunContext& run) { return readSystemText(run.systemDir, "areamgr.txt", kFooterFileLimit); }

uint16_t replyAttributes(const ConfigRecord& cfg, const NodeRecord* node) {
    uint16_t attributes =
        (cfg.mgrOptions & kMgrKeepReceipts) ? (kAttrPrivate | kAttrLocal) : (kAttrPrivate | kAttrKillSent | kAttrLocal);
    // A system without a node record gets neither hold nor crash.
    if (!node) return attributes;
    if (node->outStatus == kOutStatusHold || node->outStatus == kOutStatusHoldDirect) attributes |= kAttrHold;
    if (node->outStatus == kOutStatusCrash || node->outStatus == kOutStatusCrashDirect) attributes |= kAttrCrash;
    return attributes;
}

int writeOne(NetmailDirectory& netmail, const ReplyAddressing& to, const FtnAddress& address, const NodeRecord* node,
             std::string_view subject, const std::string& text) {
    RunContext& run = netmail.run;
    const ConfigRecord& cfg = run.config;
    // The size grows with the text: 100000 bytes give 97 + 8 = 105 KB unless the configured size
    // is larger. The extra 8 covers the rounding and the control lines put in front.
    const size_t kb = std::max<size_t>(cfg.maxMsgSizeKb, text.size() / 1024 + 8);
    MessageRecord message(static_cast<unsigned>(std::max<size_t>(kb, kMinMessageSizeKb)));
    message.fromName.set("Tolvo AreaMgr");
    const std::string_view name = node ? node->sysopName.view() : std::string_view{};
    message.toName.set(name.empty() ? std::string_view("SysOp") : name);
    message.subject.set(subject);
    message.origin = to.ownAddress;
    message.destination = address;
    // For such a node that is one of our own points, both addresses are converted, so origin and
    // destination stay consistent.
    if (node && node->capability == kNodeStoneAge && isOwnPoint(cfg.akaList, address)) {
        toFakenet(cfg.akaList, message.origin);
        toFakenet(cfg.akaList, message.destination);
    }
    message.attribute = replyAttributes(cfg, node);
    size_t at = 0;
    if (!to.replyId.empty()) at = addKludge(message.text, at, "REPLY:", to.replyId);
    // The range test depends on the numeric order of the status constants. The position returned
    // by the first kludge places this one behind it, and the text follows both.
    if (node && node->outStatus >= kOutStatusHoldDirect && node->outStatus <= kOutStatusDirect)
        at = addKludge(message.text, at, "FLAGS", "DIR");
    message.text += text;
    // Temporary until the request's answer is committed with it.
    return writeLocalMsg(netmail, message, MsgTarget::netmail, MsgWriteMode::temporary, run.newMsgIdSerial());
}

}  // namespace

std::string readSystemText(const std::string& systemDir, std::string_view name, size_t limit) {
    File file;
    if (!file.open(systemDir + std::string(name), kOpenRead)) return {};
    std::string text(limit, '\0');
    const ssize_t got = file.read(text.data(), text.size());
    // A failed read gives the same empty result as a missing file, so callers cannot tell them
    // apart.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

std::vector<int> writeAreaMgrReply(NetmailDirectory& netmail, const ReplyAddressing& to, std::string_view subject,
                                   std::string text) {
    // The footer is added once, before the text is used for both recipients; a paged listing
    // therefore carries it on every page.
    text += footerText(netmail.run);
    std::vector<int> numbers;
    numbers.push_back(writeOne(netmail, to, to.targetAddress, to.target, subject, text));
    if (to.maintainer) numbers.push_back(writeOne(netmail, to, to.maintainer->node, to.maintainer, subject, text));
    // A failure for one recipient does not stop the other; the target's number comes first.
    for (int n : numbers)
        if (n < 0) logAreaMgr("AreaMgr: Can't write the reply message");
    return numbers;
}

PagedReply::PagedReply(NetmailDirectory& netmail, const ReplyAddressing& to, std::string subject,
                       std::string continuedSubject)
    : netmail_(netmail), to_(to), subject_(std::move(subject)), continuedSubject_(std::move(continuedSubject)) {}

void PagedReply::addLines(std::string_view text, unsigned lines) {
    // With 127 lines counted, one more fits and two start a new page. The second condition keeps a
    // block longer than a whole page from first sending a page without counted lines.
    if (lines_ + lines > kReplyPageLines && lines_ > 0) {
        text_ += kContinuedEnd;
        writePage();
        text_ = std::string(kContinuedStart) + pageHead_;
        lines_ = 0;
    }
    text_ += text;
    lines_ += lines;
}

void PagedReply::writePage() {
    // Page count 0 selects the first subject, so it is raised only after writing. The text is not
    // cleared here; the caller replaces it.
    writeAreaMgrReply(netmail_, to_, pages_ == 0 ? subject_ : continuedSubject_, text_);
    ++pages_;
}

// Must be called exactly once, after the last addition: without it the remaining text is lost, and
// a second call would send the last page again.
void PagedReply::finish() { writePage(); }
