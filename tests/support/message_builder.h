#pragma once
// Sample messages for tests and the bench: the usual fields named in one initializer, e.g.
// makeMessage({.from = "Ann", .to = "All", .subject = "Hi", .date = {2024, 3, 14}, .text = "Hello\r"}).
#include <cstdint>
#include <string>

#include "common/address/ftn_address.h"
#include "common/message/message_record.h"

// What is left out stays empty or zero, as in a cleared record.
struct MessageFields {
    struct Date {
        uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };
    std::string from = {};
    std::string to = {};
    std::string subject = {};
    std::string dateText = {};
    Date date = {};
    uint16_t attribute = 0;
    FtnAddress origin = {};
    FtnAddress destination = {};
    std::string text = {};
    std::string seenBy = {};
    std::string tinySeenBy = {};
    std::string path = {};
    std::string ownPath = {};
};

// Clears the record (its text buffer is kept) and fills it with the fields.
MessageRecord& fillMessage(MessageRecord& record, const MessageFields& fields);
// A new record with a text buffer of maxMsgSizeKb, filled with the fields.
MessageRecord makeMessage(const MessageFields& fields, unsigned maxMsgSizeKb = 45);
