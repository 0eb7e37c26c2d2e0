/*
 * Converts between a message's date fields and 32-bit JAM dates by adding one offset, fixed for
 * the process, to time values; a result outside 32 bits is stored as 0.
 */
#include "msgbase/jam/jam_date.h"

#include <ctime>

#include "common/message/message_record.h"
#include "common/time/date_time.h"
#include "platform/clock.h"

namespace {

uint32_t toStored(int64_t value) { return value < 0 || value > 0xFFFFFFFFll ? 0 : static_cast<uint32_t>(value); }

}  // namespace

int64_t jamDateOffset() {
    static const int64_t offset = utcOffsetByReadBack(timeNow());
    return offset;
}

uint32_t jamDateOfMessage(const MessageRecord& message) {
    int64_t local = dateToTime(message.year, message.month, message.day, message.hour, message.minute, message.second);
    // Tested before the offset is added: -1 plus an offset of 3600 would pass toStored as 3599.
    if (local < 0) return 0;
    return toStored(local + jamDateOffset());
}

uint32_t jamDateNow() { return toStored(timeNow() + jamDateOffset()); }

void jamDateToMessage(uint32_t jamDate, MessageRecord& message) {
    std::tm tm{};
    if (!utcTime(jamDate, tm)) {
        tm = {};
        tm.tm_year = 70;
        tm.tm_mday = 1;
    }
    setMessageDate(message, tm);
}
