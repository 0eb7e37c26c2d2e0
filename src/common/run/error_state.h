#pragma once
#include <cstdint>

// The disk error states of a run: the first failed write sets one, the toss and scan loops stop at it, and the
// run end logs its text and exits with code 1. The numbers are the documented ones.
enum class ErrorState : uint16_t {
    none = 0,
    fileValidate = 2,  // a commit or the crash journal failed
    echoPacketWrite = 3,
    closePacketWrite = 4,
    scanHandling = 5,
    netmailWrite = 6,
    hudsonEchoWrite = 16,
    hudsonBadWrite = 17,
    hudsonDupWrite = 18,
    jamEchoWrite = 32,
    internalOverflow = 65535,
};

const char* errorStateText(ErrorState state);
