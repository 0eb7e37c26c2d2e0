#pragma once
// Stored records of a JAM message base: little-endian, byte-packed, read and written whole.
#include <cstddef>
#include <cstdint>

#include "common/address/ftn_address.h"  // asserts the little-endian host

inline constexpr char kJamExtHeader[] = ".jhr";
inline constexpr char kJamExtLastRead[] = ".jlr";
inline constexpr char kJamExtText[] = ".jdt";
inline constexpr char kJamExtIndex[] = ".jdx";

// "JAM" and a zero byte, at the start of the base header and of every message header.
inline constexpr uint8_t kJamSignature[4] = {'J', 'A', 'M', 0};

inline constexpr uint32_t kJamNoCrc = 0xFFFFFFFFu;          // no password, no MSGID/REPLY
inline constexpr uint32_t kJamRemovedHeader = 0xFFFFFFFFu;  // HdrOffset of a removed message
inline constexpr uint64_t kJamMaxFileSize = 0xFFFFFFFFu;    // offsets are u32

// Attribute bits this program uses.
inline constexpr uint32_t kJamAttrLocal = 0x00000001;
inline constexpr uint32_t kJamAttrPrivate = 0x00000004;
inline constexpr uint32_t kJamAttrRead = 0x00000008;
inline constexpr uint32_t kJamAttrSent = 0x00000010;
inline constexpr uint32_t kJamAttrTypeEcho = 0x01000000;
inline constexpr uint32_t kJamAttrDeleted = 0x80000000;

// Subfield identifiers (LoID).
inline constexpr uint16_t kJamSfOAddress = 0;
inline constexpr uint16_t kJamSfDAddress = 1;
inline constexpr uint16_t kJamSfSenderName = 2;
inline constexpr uint16_t kJamSfReceiverName = 3;
inline constexpr uint16_t kJamSfMsgId = 4;
inline constexpr uint16_t kJamSfReplyId = 5;
inline constexpr uint16_t kJamSfSubject = 6;
inline constexpr uint16_t kJamSfPid = 7;
inline constexpr uint16_t kJamSfFtsKludge = 2000;
inline constexpr uint16_t kJamSfSeenBy2d = 2001;
inline constexpr uint16_t kJamSfPath2d = 2002;
inline constexpr uint16_t kJamSfFlags = 2003;
inline constexpr uint16_t kJamSfTzUtcInfo = 2004;

// Largest subfield area of one message, and largest subfield value the reader restores.
inline constexpr uint32_t kJamMaxSubfieldLen = 8191;
inline constexpr uint32_t kJamMaxSubfieldData = 1023;

#pragma pack(push, 1)

// The first 1024 bytes of the .jhr file.
struct JamBaseHeader {
    uint8_t signature[4];
    uint32_t dateCreated;
    uint32_t modCounter;
    uint32_t activeMsgs;
    uint32_t passwordCrc;
    uint32_t baseMsgNum;
    uint8_t reserved[1000];
};

// One message header in .jhr, followed directly by its subfields.
struct JamMessageHeader {
    uint8_t signature[4];
    uint16_t revision;
    uint16_t reservedWord;
    uint32_t subfieldLen;
    uint32_t timesRead;
    uint32_t msgIdCrc;
    uint32_t replyCrc;
    uint32_t replyTo;
    uint32_t reply1st;
    uint32_t replyNext;
    uint32_t dateWritten;
    uint32_t dateReceived;
    uint32_t dateProcessed;
    uint32_t messageNumber;
    uint32_t attribute;
    uint32_t attribute2;
    uint32_t offset;
    uint32_t txtLen;
    uint32_t passwordCrc;
    uint32_t cost;
};

// The fixed part of a subfield; DatLen bytes of value follow without terminator.
struct JamSubfieldHeader {
    uint16_t loId;
    uint16_t hiId;
    uint32_t datLen;
};

// One .jdx record; record n belongs to message BaseMsgNum + n.
struct JamIndexRecord {
    uint32_t toCrc;
    uint32_t hdrOffset;
};

// One .jlr record per user.
struct JamLastRead {
    uint32_t userCrc;
    uint32_t userId;
    uint32_t lastReadMsg;
    uint32_t highReadMsg;
};

#pragma pack(pop)

static_assert(sizeof(JamBaseHeader) == 1024);
static_assert(offsetof(JamBaseHeader, modCounter) == 8);
static_assert(offsetof(JamBaseHeader, activeMsgs) == 12);
static_assert(offsetof(JamBaseHeader, passwordCrc) == 16);
static_assert(offsetof(JamBaseHeader, baseMsgNum) == 20);
static_assert(offsetof(JamBaseHeader, reserved) == 24);

static_assert(sizeof(JamMessageHeader) == 76);
static_assert(offsetof(JamMessageHeader, subfieldLen) == 8);
static_assert(offsetof(JamMessageHeader, msgIdCrc) == 16);
static_assert(offsetof(JamMessageHeader, replyCrc) == 20);
static_assert(offsetof(JamMessageHeader, replyTo) == 24);
static_assert(offsetof(JamMessageHeader, dateWritten) == 36);
static_assert(offsetof(JamMessageHeader, dateProcessed) == 44);
static_assert(offsetof(JamMessageHeader, messageNumber) == 48);
static_assert(offsetof(JamMessageHeader, attribute) == 52);
static_assert(offsetof(JamMessageHeader, offset) == 60);
static_assert(offsetof(JamMessageHeader, txtLen) == 64);
static_assert(offsetof(JamMessageHeader, cost) == 72);

static_assert(sizeof(JamSubfieldHeader) == 8);
static_assert(offsetof(JamSubfieldHeader, datLen) == 4);
static_assert(sizeof(JamIndexRecord) == 8);
static_assert(offsetof(JamIndexRecord, hdrOffset) == 4);
static_assert(sizeof(JamLastRead) == 16);

// A fresh base header: signature, no password, numbering from 1, everything else zero.
JamBaseHeader jamNewBaseHeader();
// A message header with the signature, revision 1 and no MSGID/REPLY/password; the rest zero.
JamMessageHeader jamNewMessageHeader();
[[nodiscard]] bool jamHasSignature(const uint8_t (&signature)[4]);
