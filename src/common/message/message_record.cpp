/*
 * Takes the text buffer once and then cuts, fills and empties the record within it, so one record
 * can serve message after message.
 */
#include "common/message/message_record.h"

#include <algorithm>

MessageRecord::MessageRecord(unsigned maxMsgSizeKb)
    : capacity_(size_t{std::max(maxMsgSizeKb, kMinMessageSizeKb)} * 1024) {
    text.reserve(capacity_);
}

bool MessageRecord::setText(std::string_view value) {
    // At 45 KB the buffer holds 46080 bytes and the cut falls at 44032.
    size_t n = std::min(value.size(), textLimit());
    text.assign(value.data(), n);
    return n == value.size();
}

void MessageRecord::clear() {
    fromName.clear();
    toName.clear();
    subject.clear();
    dateText.clear();
    formattedDate.clear();
    year = month = day = hour = minute = second = 0;
    attribute = 0;
    cost = 0;
    origin = {};
    destination = {};
    tinySeenBy.clear();
    seenBy.clear();
    ownPath.clear();
    path.clear();
    text.clear();
}
