#pragma once
#include <cstdint>

// Category bits of a log message; the same bits form the configured log mask.
enum LogCategory : uint16_t {
    LOG_INBOUND = 0x0001,
    LOG_OUTBOUND = 0x0002,
    LOG_PKTINFO = 0x0004,
    LOG_XPKTINFO = 0x0008,
    LOG_UNEXPPWD = 0x0010,
    LOG_SENTRCVD = 0x0020,
    LOG_STATS = 0x0040,
    LOG_PACK = 0x0080,
    LOG_MSGBASE = 0x0100,
    LOG_ECHOEXP = 0x0200,
    LOG_NETIMP = 0x0400,
    LOG_NETEXP = 0x0800,
    LOG_OPENERR = 0x1000,
    LOG_EXEC = 0x2000,
    LOG_NOSCREEN = 0x4000,
    LOG_ALWAYS = 0x8000,
};
