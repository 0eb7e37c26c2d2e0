#pragma once
// The netmail replies of the AreaMgr: one message to the managed node (or, for a refused request, to the
// requester) and, with remote maintenance, the same to the maintainer; long listings paged over several messages.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"

struct NetmailDirectory;
struct NodeRecord;

inline constexpr unsigned kReplyPageLines = 128;
inline constexpr size_t kFooterFileLimit = 32767;

struct ReplyAddressing {
    FtnAddress ownAddress;                   // the address the request was sent to
    FtnAddress targetAddress;                // the managed node, or the requester of a refused request
    const NodeRecord* target = nullptr;      // its node record; null for a system not in the node table
    const NodeRecord* maintainer = nullptr;  // remote maintenance: gets a copy of every reply
    std::string replyId;                     // the request's MSGID value, empty when it had none
};

// The start (at most limit bytes) of a text file of the system directory; empty when it is missing.
std::string readSystemText(const std::string& systemDir, std::string_view name, size_t limit);

// Appends areamgr.txt and writes the message to the target and the maintainer; the numbers written (-1 for a
// message that could not be written).
std::vector<int> writeAreaMgrReply(NetmailDirectory& netmail, const ReplyAddressing& to, std::string_view subject,
                                   std::string text);

// A reply of at most kReplyPageLines counted lines a message: the next line that would exceed that ends the
// message with the continuation notice and starts the next under the continued subject.
class PagedReply {
public:
    PagedReply(NetmailDirectory& netmail, const ReplyAddressing& to, std::string subject, std::string continuedSubject);
    // Text that is not counted (headings, totals).
    void add(std::string_view text) { text_ += text; }
    // Counted lines; a new page first when they do not fit.
    void addLines(std::string_view text, unsigned lines = 1);
    // Repeated at the top of every continuation, under its first line (a group header of a listing).
    void setPageHead(std::string head) { pageHead_ = std::move(head); }
    std::string& text() { return text_; }
    unsigned pages() const { return pages_; }
    // Writes the last message.
    void finish();

private:
    void writePage();

    NetmailDirectory& netmail_;
    const ReplyAddressing& to_;
    std::string subject_;
    std::string continuedSubject_;
    std::string pageHead_;
    std::string text_;
    unsigned lines_ = 0;
    unsigned pages_ = 0;
};
