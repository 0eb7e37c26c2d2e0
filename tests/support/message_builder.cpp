/*
 * Turns a set of plain field values into a message record, either a new one or one the caller
 * already has; the first way goes through the second, so both fill alike.
 */
#include "support/message_builder.h"

MessageRecord& fillMessage(MessageRecord& record, const MessageFields& fields) {
    // Clearing comes first so that a record used again keeps nothing of its earlier message.
    record.clear();
    record.fromName.set(fields.from);
    record.toName.set(fields.to);
    record.subject.set(fields.subject);
    record.dateText.set(fields.dateText);
    record.year = fields.date.year;
    record.month = fields.date.month;
    record.day = fields.date.day;
    record.hour = fields.date.hour;
    record.minute = fields.date.minute;
    record.second = fields.date.second;
    record.attribute = fields.attribute;
    record.origin = fields.origin;
    record.destination = fields.destination;
    record.text = fields.text;
    record.seenBy = fields.seenBy;
    record.tinySeenBy = fields.tinySeenBy;
    record.path = fields.path;
    record.ownPath = fields.ownPath;
    return record;
}

MessageRecord makeMessage(const MessageFields& fields, unsigned maxMsgSizeKb) {
    MessageRecord record(maxMsgSizeKb);
    fillMessage(record, fields);
    return record;
}
