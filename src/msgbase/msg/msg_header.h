#pragma once
// The 190-byte header of a stored .MSG netmail file (FTS-0001), little-endian.
#include <cstddef>
#include <cstdint>
#include <string>

struct MessageRecord;

inline constexpr size_t kMsgHeaderSize = 190;

#pragma pack(push, 1)
struct MsgHeader {
    char fromUserName[36];
    char toUserName[36];
    char subject[72];
    char dateTime[20];
    uint16_t timesRead;
    uint16_t destNode;
    uint16_t origNode;
    uint16_t cost;
    uint16_t origNet;
    uint16_t destNet;
    uint16_t dateWritten;  // DOS date: day bits 0-4, month 5-8, year - 1980 9-15
    uint16_t timeWritten;  // DOS time: second / 2 bits 0-4, minute 5-10, hour 11-15
    uint32_t dateArrived;
    uint16_t replyTo;
    uint16_t attribute;
    uint16_t nextReply;
};
#pragma pack(pop)

static_assert(sizeof(MsgHeader) == kMsgHeaderSize);
static_assert(offsetof(MsgHeader, toUserName) == 36);
static_assert(offsetof(MsgHeader, subject) == 72);
static_assert(offsetof(MsgHeader, dateTime) == 144);
static_assert(offsetof(MsgHeader, timesRead) == 164);
static_assert(offsetof(MsgHeader, destNode) == 166);
static_assert(offsetof(MsgHeader, origNode) == 168);
static_assert(offsetof(MsgHeader, cost) == 170);
static_assert(offsetof(MsgHeader, origNet) == 172);
static_assert(offsetof(MsgHeader, destNet) == 174);
static_assert(offsetof(MsgHeader, dateWritten) == 176);
static_assert(offsetof(MsgHeader, timeWritten) == 178);
static_assert(offsetof(MsgHeader, dateArrived) == 180);
static_assert(offsetof(MsgHeader, replyTo) == 184);
static_assert(offsetof(MsgHeader, attribute) == 186);
static_assert(offsetof(MsgHeader, nextReply) == 188);

inline constexpr int64_t kMsgAttributeOffset = offsetof(MsgHeader, attribute);

// "dd Mmm yy  hh:mm:ss" of the record's date fields, at most 19 characters.
std::string msgDateText(const MessageRecord& record);
uint16_t dosDate(const MessageRecord& record);
uint16_t dosTime(const MessageRecord& record);

// Header of a message to be written: names, subject, date, 2D addresses and attributes
// from the record; everything else 0. The subject is taken from the record as it is.
MsgHeader msgHeaderFromRecord(const MessageRecord& record);
