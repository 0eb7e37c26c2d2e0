#pragma once
// One connected system as stored in tolvo.nod (256 bytes). The file holds passwords in
// clear, so it is only ever created with kSecretFileMode.
#include "common/address/ftn_address.h"
#include "common/text/fixed_text.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kNodeRecordSize = 256;

// options
inline constexpr uint16_t kNodeReformatDate = 0x0001;
inline constexpr uint16_t kNodeTinySeenBy = 0x0002;
inline constexpr uint16_t kNodeIgnorePassword = 0x0008;  // send the packet password, check none
inline constexpr uint16_t kNodeActive = 0x0010;
inline constexpr uint16_t kNodeNoSysopMail = 0x0020;  // "Sysop Mail" is stored inverted
inline constexpr uint16_t kNodeRoutePoint = 0x0040;
inline constexpr uint16_t kNodePackNetmail = 0x0080;
inline constexpr uint16_t kNodeForwardRequests = 0x1000;
inline constexpr uint16_t kNodeRemoteMaint = 0x2000;
inline constexpr uint16_t kNodeAllowRescan = 0x4000;
inline constexpr uint16_t kNodeNotify = 0x8000;

// capability
inline constexpr uint8_t kNodeStoneAge = 0;  // type 2 packets
inline constexpr uint8_t kNodeType2Plus = 1;

// outStatus
inline constexpr uint8_t kOutStatusNone = 0;
inline constexpr uint8_t kOutStatusHold = 1;
inline constexpr uint8_t kOutStatusCrash = 2;
inline constexpr uint8_t kOutStatusHoldDirect = 3;
inline constexpr uint8_t kOutStatusCrashDirect = 4;
inline constexpr uint8_t kOutStatusDirect = 5;

#pragma pack(push, 1)
struct NodeRecord {
    char signature[2];
    uint16_t writeLevel;
    FtnAddress node;
    FtnAddress viaNode;
    uint8_t capability;
    uint8_t reserved21;
    uint16_t options;
    uint8_t archiver;  // an archiver type number, 0xFF none
    uint8_t reserved25;
    uint32_t groupMask;
    uint8_t outStatus;
    uint8_t reserved31;
    FixedText<36> sysopName;
    FixedText<17> areaMgrPwd;
    uint8_t reserved85;
    FixedText<9> packetPwd;
    uint8_t useAka;  // 0 auto, else AKA index + 1
    uint32_t lastRcvd;
    uint32_t lastSent;
    uint32_t lastNewBundle;
    FixedText<53> fileBox;
    uint16_t autoPassiveDays;
    uint16_t autoPassiveSizeKb;
    uint32_t lastBcl;
    uint16_t autoBclDays;
    uint32_t refTime;
    uint8_t reserved175[17];
    FixedText<53> email;
    uint8_t reserved245[11];
};
#pragma pack(pop)

static_assert(sizeof(NodeRecord) == kNodeRecordSize);
static_assert(offsetof(NodeRecord, node) == 4);
static_assert(offsetof(NodeRecord, options) == 22);
static_assert(offsetof(NodeRecord, groupMask) == 26);
static_assert(offsetof(NodeRecord, sysopName) == 32);
static_assert(offsetof(NodeRecord, areaMgrPwd) == 68);
static_assert(offsetof(NodeRecord, packetPwd) == 86);
static_assert(offsetof(NodeRecord, lastRcvd) == 96);
static_assert(offsetof(NodeRecord, fileBox) == 108);
static_assert(offsetof(NodeRecord, refTime) == 171);
static_assert(offsetof(NodeRecord, email) == 192);

// View of a record buffer of at least 256 bytes.
NodeRecord& nodeRecordIn(std::span<uint8_t> record);
