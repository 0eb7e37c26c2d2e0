#pragma once
// JAM dates: the local wall-clock time counted in seconds since 1970 as if it were UTC.
#include <cstdint>

struct MessageRecord;

// Seconds to add to a local time value to get its JAM date; computed once per process
// (now minus the UTC fields of now read back as a local time).
int64_t jamDateOffset();

// The message's six date fields as a JAM date; 0 when the date cannot be converted.
uint32_t jamDateOfMessage(const MessageRecord& message);
uint32_t jamDateNow();
// Fills the six date fields; an unconvertible value gives 1970-01-01 00:00:00.
void jamDateToMessage(uint32_t jamDate, MessageRecord& message);
