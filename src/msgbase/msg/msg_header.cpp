/*
 * Turns the fields of a record into the fixed layout of a stored header. The date is stored twice,
 * as text and as packed DOS words, both derived from the same record fields, so a caller must set
 * those before asking for a header.
 */
#include "msgbase/msg/msg_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "msgbase/msg/msg_date.h"

std::string msgDateText(const MessageRecord& record) {
    // A month outside 1 to 12 is written as January, which keeps the offset inside the table of
    // names.
    const unsigned month = record.month >= 1 && record.month <= 12 ? record.month : 1;
    char text[64];
    // The names have no separators, so the precision of 3 cuts one out: March starts at offset 6.
    int n = std::snprintf(text, sizeof text, "%02u %.3s %02u  %02u:%02u:%02u", unsigned{record.day},
                          kMsgMonthNames.data() + (month - 1) * 3, record.year % 100u, unsigned{record.hour},
                          unsigned{record.minute}, unsigned{record.second});
    // Out-of-range fields can make it longer than the stored field allows.
    return std::string(text, std::min<size_t>(static_cast<size_t>(std::max(n, 0)), 19));
}

uint16_t dosDate(const MessageRecord& record) {
    // The year is held between 1980 and 2107, the range of the 7-bit field; an earlier year would
    // wrap in the unsigned subtraction.
    const unsigned years = record.year > 1980 ? std::min(record.year - 1980u, 127u) : 0u;
    // 15 March 2024 becomes 15 | 3 << 5 | 44 << 9, which is 22639.
    return static_cast<uint16_t>((record.day & 0x1F) | (record.month & 0x0F) << 5 | years << 9);
}

uint16_t dosTime(const MessageRecord& record) {
    // Odd seconds are rounded down: 13:45:31 is stored as 15 | 45 << 5 | 13 << 11, which is 28079
    // and reads back as 13:45:30.
    return static_cast<uint16_t>((record.second / 2 & 0x1F) | (record.minute & 0x3F) << 5 | (record.hour & 0x1F) << 11);
}

MsgHeader msgHeaderFromRecord(const MessageRecord& record) {
    MsgHeader header{};
    setFieldText(header.fromUserName, record.fromName.view());
    setFieldText(header.toUserName, record.toName.view());
    setFieldText(header.subject, record.subject.view());
    setFieldText(header.dateTime, msgDateText(record));
    header.destNode = record.destination.node;
    header.origNode = record.origin.node;
    header.origNet = record.origin.net;
    header.destNet = record.destination.net;
    header.dateWritten = dosDate(record);
    header.timeWritten = dosTime(record);
    header.attribute = record.attribute;
    return header;
}
