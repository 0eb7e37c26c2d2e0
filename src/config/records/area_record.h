#pragma once
// One echomail area as stored in tolvo.ar (and the new-area defaults in tolvo.ard): a fixed
// 512-byte part followed by "Max exports" export entries of 10 bytes.
#include "common/address/ftn_address.h"
#include "common/text/fixed_text.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr unsigned kMinExportsLimit = 64;
inline constexpr unsigned kMaxExportsLimit = 256;
inline constexpr size_t kAreaFixedSize = 512;
inline constexpr size_t kExportEntrySize = 10;

constexpr uint16_t areaRecordSize(unsigned maxExports) {
    return static_cast<uint16_t>(kAreaFixedSize + kExportEntrySize * maxExports);
}

// options
inline constexpr uint16_t kAreaActive = 0x0001;
inline constexpr uint16_t kAreaTinySeenBy = 0x0002;
inline constexpr uint16_t kAreaSecurity = 0x0004;
inline constexpr uint16_t kAreaNoRescan = 0x0008;  // "Allow rescan" is stored inverted
inline constexpr uint16_t kAreaPrivate = 0x0010;
inline constexpr uint16_t kAreaImportSeenByPath = 0x0020;
inline constexpr uint16_t kAreaUseSeenBy = 0x0040;
inline constexpr uint16_t kAreaTinyPath = 0x0080;
inline constexpr uint16_t kAreaLocal = 0x0100;
inline constexpr uint16_t kAreaAutoDisconnected = 0x0200;  // never disconnected from its uplink again
inline constexpr uint16_t kAreaAreaFix = 0x0800;
inline constexpr uint16_t kAreaBbsExport = 0x1000;
inline constexpr uint16_t kAreaArrivalDate = 0x4000;
inline constexpr uint16_t kAreaKeepSysop = 0x8000;

// areaFlags
inline constexpr uint8_t kAreaModified = 0x01;  // JAM base written since the last maintenance

// bbsAttr
inline constexpr uint8_t kBbsEchoInfo = 0x01;
inline constexpr uint8_t kBbsCombined = 0x02;
inline constexpr uint8_t kBbsAttaches = 0x04;
inline constexpr uint8_t kBbsAliasesAllowed = 0x08;
inline constexpr uint8_t kBbsSoftCrs = 0x10;
inline constexpr uint8_t kBbsForceHandles = 0x20;
inline constexpr uint8_t kBbsDeletes = 0x40;

// bbsAttrEx
inline constexpr uint16_t kBbsDefaultCombined = 0x0002;
inline constexpr uint16_t kBbsTaglines = 0x0008;
inline constexpr uint16_t kBbsTemplate = 0x0010;
inline constexpr uint16_t kBbs8BitTo7Bit = 0x0020;
inline constexpr uint16_t kBbsMailCheck = 0x0040;

// Export entry flags
inline constexpr uint16_t kExportReadOnly = 0x0001;
inline constexpr uint16_t kExportWriteOnly = 0x0002;
inline constexpr uint16_t kExportLocked = 0x0004;

// In tolvo.ard the board field holds the board type of new areas.
inline constexpr uint16_t kDefaultBoardPassThrough = 0;
inline constexpr uint16_t kDefaultBoardHudson = 1;
inline constexpr uint16_t kDefaultBoardJam = 2;

// securityOrder value of records whose flags come before the not-flags.
inline constexpr uint8_t kSecurityOrderCurrent = 'Y';
inline constexpr uint32_t kGroupMaskBits = 0x03FFFFFF;  // groups A-Z

#pragma pack(push, 1)
struct SecurityEntry {
    uint16_t level;
    uint8_t flags[4];  // bit k of byte j: flag "A"+j, number k+1
    uint8_t notFlags[4];
};

struct ExportEntry {
    FtnAddress address;
    uint16_t flags;
};

struct AreaRecord {
    char signature[2];
    uint16_t writeLevel;
    FixedText<51> areaName;
    FixedText<51> comment;
    uint16_t options;
    uint16_t boardCode;
    uint8_t reserved110;
    FixedText<61> jamBase;
    uint16_t board;  // tolvo.ard: board type of new areas
    FixedText<59> originLine;
    uint16_t originAka;
    uint32_t groupMask;
    uint16_t oldSeenByAkas;
    uint16_t maxMsgs;
    uint16_t daysOld;
    uint16_t daysRcvd;
    SecurityEntry readSec;
    SecurityEntry writeSec;
    SecurityEntry sysopSec;
    uint16_t templateSec;
    uint8_t templateFlags[4];
    uint8_t securityOrder;
    uint16_t netReplyBoard;
    uint8_t areaType;
    uint8_t bbsAttr;
    uint8_t bbsAttr2;
    uint16_t bbsGroup;
    uint16_t bbsAltGroups[3];
    uint8_t msgKinds;
    FixedText<13> qwkName;
    uint16_t minAge;
    uint16_t bbsAttrEx;
    uint8_t replyStatus;
    uint8_t templateGroups;
    uint8_t aliases;
    uint32_t lastTossed;
    uint32_t lastScanned;
    uint32_t seenByAkas;
    uint8_t areaFlags;
    uint8_t reserved331[181];
};
#pragma pack(pop)

static_assert(sizeof(SecurityEntry) == 10);
static_assert(sizeof(ExportEntry) == kExportEntrySize);
static_assert(sizeof(AreaRecord) == kAreaFixedSize);
static_assert(offsetof(AreaRecord, areaName) == 4);
static_assert(offsetof(AreaRecord, comment) == 55);
static_assert(offsetof(AreaRecord, options) == 106);
static_assert(offsetof(AreaRecord, jamBase) == 111);
static_assert(offsetof(AreaRecord, board) == 172);
static_assert(offsetof(AreaRecord, originLine) == 174);
static_assert(offsetof(AreaRecord, originAka) == 233);
static_assert(offsetof(AreaRecord, groupMask) == 235);
static_assert(offsetof(AreaRecord, readSec) == 247);
static_assert(offsetof(AreaRecord, securityOrder) == 283);
static_assert(offsetof(AreaRecord, qwkName) == 298);
static_assert(offsetof(AreaRecord, lastTossed) == 318);
static_assert(offsetof(AreaRecord, seenByAkas) == 326);
static_assert(offsetof(AreaRecord, areaFlags) == 330);

// Views of a record buffer (at least 512 + 10 x maxExports bytes).
AreaRecord& areaRecordIn(std::span<uint8_t> record);
std::span<ExportEntry> exportEntriesIn(std::span<uint8_t> record, unsigned maxExports);
// The used part of an export table: the entries before the first with zone 0.
std::span<ExportEntry> usedExports(std::span<ExportEntry> exports);

// Older areas had 64 plain addresses at 247-758 and the fields now at 247-511 at 759-1023.
// Rewrites such a record (read into a zeroed buffer of at least max(1024, record size)
// bytes) into the current layout and sets "BBS Export".
void upgradeExportLayout(std::span<uint8_t> record, unsigned maxExports);

// The corrections the setup program makes to every area it loads: terminators, origin AKA
// at most 32, groups A-Z only, old seen-by AKAs moved over, security flags in current order.
void adjustLoadedArea(AreaRecord& area);
