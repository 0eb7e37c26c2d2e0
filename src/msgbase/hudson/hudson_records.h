#pragma once
// On-disk records of the Hudson message base (msghdr, msginfo, msgidx, msgtoidx, msgtxt).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/address/ftn_address.h"  // asserts a little-endian host

inline constexpr int kHudsonBoards = 200;
inline constexpr int kHudsonMaxMsgNum = 32767;
inline constexpr uint32_t kHudsonMaxTextRecords = 65535;  // StartRec is 16-bit
inline constexpr uint32_t kHudsonTextRecordChars = 255;
inline constexpr int64_t kHudsonLockByte = 407;  // past the end of msginfo.bbs

// MsgAttr
inline constexpr uint8_t kHudsonDeleted = 0x01;
inline constexpr uint8_t kHudsonUnmovedNetmail = 0x02;
inline constexpr uint8_t kHudsonNetmail = 0x04;
inline constexpr uint8_t kHudsonPrivate = 0x08;
inline constexpr uint8_t kHudsonReceived = 0x10;
inline constexpr uint8_t kHudsonUnmovedEchomail = 0x20;
inline constexpr uint8_t kHudsonLocal = 0x40;

// NetAttr
inline constexpr uint8_t kHudsonKillSent = 0x01;
inline constexpr uint8_t kHudsonSent = 0x02;
inline constexpr uint8_t kHudsonFileAttach = 0x04;
inline constexpr uint8_t kHudsonCrash = 0x08;
inline constexpr uint8_t kHudsonReceiptRequest = 0x10;
inline constexpr uint8_t kHudsonAuditRequest = 0x20;
inline constexpr uint8_t kHudsonIsReturnReceipt = 0x40;
inline constexpr uint8_t kHudsonFileRequest = 0x80;

#pragma pack(push, 1)
// Text fields are length-prefixed: a length byte, then the characters; bytes past the length are undefined.
struct HudsonHeader {
    int16_t msgNum;
    int16_t prevReply;
    int16_t nextReply;
    uint16_t timesRead;
    uint16_t startRec;
    uint16_t numRecs;
    uint16_t destNet;
    uint16_t destNode;
    uint16_t origNet;
    uint16_t origNode;
    uint8_t destZone;
    uint8_t origZone;
    uint16_t cost;
    uint8_t msgAttr;
    uint8_t netAttr;
    uint8_t board;
    uint8_t postTime[6];
    uint8_t postDate[9];
    uint8_t whoTo[36];
    uint8_t whoFrom[36];
    uint8_t subject[73];
};

struct HudsonInfo {
    uint16_t lowMsg;
    uint16_t highMsg;
    uint16_t totalMsgs;
    uint16_t activeMsgs[kHudsonBoards];  // board b at index b - 1
};

struct HudsonIndex {
    int16_t msgNum;  // -1: deleted
    uint8_t board;
};

struct HudsonToIndex {
    uint8_t whoTo[36];
};

struct HudsonTextRecord {
    uint8_t length;
    char text[kHudsonTextRecordChars];
};
#pragma pack(pop)

static_assert(sizeof(HudsonHeader) == 187);
static_assert(offsetof(HudsonHeader, startRec) == 8);
static_assert(offsetof(HudsonHeader, destZone) == 20);
static_assert(offsetof(HudsonHeader, cost) == 22);
static_assert(offsetof(HudsonHeader, msgAttr) == 24);
static_assert(offsetof(HudsonHeader, board) == 26);
static_assert(offsetof(HudsonHeader, postTime) == 27);
static_assert(offsetof(HudsonHeader, postDate) == 33);
static_assert(offsetof(HudsonHeader, whoTo) == 42);
static_assert(offsetof(HudsonHeader, whoFrom) == 78);
static_assert(offsetof(HudsonHeader, subject) == 114);
static_assert(sizeof(HudsonInfo) == 406);
static_assert(offsetof(HudsonInfo, activeMsgs) == 6);
static_assert(sizeof(HudsonIndex) == 3);
static_assert(sizeof(HudsonToIndex) == 36);
static_assert(sizeof(HudsonTextRecord) == 256);

// The characters of a length-prefixed field; a length beyond the field is cut to it.
std::string_view hudsonText(std::span<const uint8_t> field);
template <size_t N>
std::string_view hudsonText(const uint8_t (&field)[N]) {
    return hudsonText(std::span<const uint8_t>(field, N));
}
// Stores text (cut to the field) with its length byte; the rest of the field is zeroed.
void setHudsonText(std::span<uint8_t> field, std::string_view text);
template <size_t N>
void setHudsonText(uint8_t (&field)[N], std::string_view text) {
    setHudsonText(std::span<uint8_t>(field, N), text);
}

// "* Deleted *", the to-index text of a deleted message.
inline constexpr std::string_view kHudsonDeletedToText = "* Deleted *";
void setDeletedToIndex(HudsonToIndex& entry);

uint16_t& hudsonBoardCount(HudsonInfo& info, int board);  // board 1..200

// Attribute mapping between FTS attribute words and netmail headers. NetAttr sent is always set on writing.
uint8_t netAttrFromFts(uint16_t ftsAttribute);
uint16_t ftsFromNetAttr(uint8_t netAttr);

// The subject date stamp in the last 16 bytes of the Subject field of a subject of at most 56 characters.
inline constexpr size_t kHudsonStampMaxSubject = 56;
inline constexpr size_t kHudsonStampOffset = 171;
inline constexpr uint32_t kHudsonStampKey = 0x9E3779B9u;  // the same in every program of the suite

struct HudsonStamp {
    uint32_t subjectCrc;
    uint32_t messageTime;  // local calendar time, seconds since 1970
    uint32_t storedTime;   // when the message was stored
};

// Fills the stamp from the stored subject; false (nothing changed) when the subject is too long.
bool setHudsonStamp(HudsonHeader& header, uint32_t messageTime, uint32_t storedTime);
// The stamp when the subject is short enough and the check matches.
[[nodiscard]] std::optional<HudsonStamp> hudsonStamp(const HudsonHeader& header);
