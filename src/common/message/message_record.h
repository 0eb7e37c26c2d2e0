#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"
#include "common/text/fixed_text.h"

// FTS-0001 attribute bits of MessageRecord::attribute.
inline constexpr uint16_t kAttrPrivate = 0x0001;
inline constexpr uint16_t kAttrCrash = 0x0002;
inline constexpr uint16_t kAttrReceived = 0x0004;
inline constexpr uint16_t kAttrSent = 0x0008;
inline constexpr uint16_t kAttrFileAttached = 0x0010;
inline constexpr uint16_t kAttrInTransit = 0x0020;
inline constexpr uint16_t kAttrOrphan = 0x0040;
inline constexpr uint16_t kAttrKillSent = 0x0080;
inline constexpr uint16_t kAttrLocal = 0x0100;
inline constexpr uint16_t kAttrHold = 0x0200;
inline constexpr uint16_t kAttrFileRequest = 0x0800;
inline constexpr uint16_t kAttrReturnReceiptRequest = 0x1000;
inline constexpr uint16_t kAttrIsReturnReceipt = 0x2000;
inline constexpr uint16_t kAttrAuditRequest = 0x4000;

// "Max message size (kb)" below this is raised to it before the text buffer is taken.
inline constexpr unsigned kMinMessageSizeKb = 45;
// Room kept free behind a text read from outside, for kludges, SEEN-BY and PATH lines.
inline constexpr size_t kTextReserveBytes = 2 * 1024;

// The in-memory message that every reader fills and every writer takes its data from.
// The text buffer is taken once, at construction; clear() keeps it.
struct MessageRecord {
    explicit MessageRecord(unsigned maxMsgSizeKb);

    FixedText<36> fromName;
    FixedText<36> toName;
    FixedText<72> subject;
    FixedText<23> dateText;       // as received in a packet; empty otherwise
    FixedText<20> formattedDate;  // for outgoing packets, filled on first use
    uint16_t year = 0;
    uint16_t month = 0;  // 1-12
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t attribute = 0;
    uint16_t cost = 0;
    FtnAddress origin;
    FtnAddress destination;
    // Growing texts: their entry lists come from remote packets, so they are not bounded here.
    std::string tinySeenBy;
    std::string seenBy;
    std::string ownPath;
    std::string path;
    // Message text (CR line ends). size() is the text length; its capacity is textCapacity().
    std::string text;

    size_t textCapacity() const { return capacity_; }
    // Length a text read from outside is cut to: capacity minus the reserve.
    size_t textLimit() const { return capacity_ - kTextReserveBytes; }
    // Room left in the buffer behind the current text.
    size_t textRoom() const { return text.size() < capacity_ ? capacity_ - text.size() : 0; }

    // Stores a text read from outside, cut at textLimit(); false when it was cut.
    bool setText(std::string_view value);

    // Prepares the record for the next message: all fields empty or zero, text buffer kept.
    void clear();

private:
    size_t capacity_;
};
