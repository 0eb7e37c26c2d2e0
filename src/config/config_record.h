#pragma once
// The whole content of tolvo.cfg: one packed little-endian record of 18432 bytes.
// Text fields are NUL-terminated and zero-filled; read them with fieldText()
// (common/field_text.h), never as raw C strings.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/address/ftn_address.h"

inline constexpr std::size_t kConfigRecordSize = 18432;
// This count and the ones below are array dimensions inside the stored record, so changing one
// moves the fields behind its array.
inline constexpr int kUplinkCount = 32;
inline constexpr int kArchiverSlotCount = 11;
inline constexpr int kGroupCount = 26;
inline constexpr int kScanUserCount = 8;

// Version bytes of the current layout.
inline constexpr uint8_t kConfigVersionMajor = 0;
// Raising this widens the range setupConfigVersion accepts, while the tosser then refuses files
// until they have been stamped with the new number.
inline constexpr uint8_t kConfigVersionMinor = 94;  // '^'

#pragma pack(push, 1)

// One entry of the Uplink Manager table; zone 0 in `uplink` = unused.
struct UplinkEntry {
    // Identifies the entry when a run's changes are merged: mergeUplinkChanges compares it with
    // the address on disk before it writes there.
    FtnAddress uplink;
    char areaFixProg[9];
    char areaFixPwd[17];
    // The one uplink field that mergeUplinkChanges carries to disk. 13 bytes hold 12 characters
    // and the NUL.
    char areasFileName[13];
    uint8_t areasFileType;   // 0 Random, 1 <AREANAME> <DESCRIPTION>, 2 BCL
    // Bits 0 to 25 stand for groups A to Z, so group C alone is 0x00000004.
    uint32_t authGroups;     // bit n = group 'A' + n
    uint8_t originAka;       // index into akaList
    // Lies at the odd offset 53 because of the packing; access it through the struct, not through
    // a plain uint16_t pointer.
    uint16_t uplinkOptions;  // kUplinkAddPlus, kUplinkUnconditional
    uint8_t bclReportType;   // 0 None, 1 Changes, 2 Full
    uint8_t reservedAt56[8];
};

// One further name for the personal mail scan.
struct ScanUserEntry {
    char name[36];
    uint8_t reservedAt36[28];
};

// Flags A-D and not-flags A-D of one netmail board's security entry.
struct NetBoardFlags {
    uint8_t flags[4];
    uint8_t notFlags[4];
};

// Level and flags of one security kind, for all 32 own addresses.
struct NetBoardSecurity {
    // All levels come first (32 * 2 = 64 bytes), then all flag entries (32 * 8 = 256), 320 bytes
    // together. The data of one board is therefore split over both arrays and needs the same index
    // in each.
    uint16_t level[kAkaCount];
    NetBoardFlags entry[kAkaCount];
};

// As large as NetBoardFlags, but without not-flags in the second half, which keeps this security
// table at 320 bytes like the others.
struct NetBoardTemplateFlags {
    uint8_t flags[4];
    uint8_t unused[4];
};

struct NetBoardTemplateSecurity {
    uint16_t level[kAkaCount];
    NetBoardTemplateFlags entry[kAkaCount];
};

struct ConfigRecord {
    // Version and run-time counters.
    uint8_t versionMajor;
    // The version check reads these two fields as raw bytes 0 and 1, so nothing may be placed in
    // front of them.
    uint8_t versionMinor;
    uint32_t creationStamp;
    uint8_t reservedAt6[30];
    // Also written back on its own, as bytes 36 to 39. Zero counts as no serial loaded, and
    // toolsWriteBackSerial then declines to write.
    uint32_t lastMsgIdSerial;
    uint16_t internetOptions;
    uint16_t maxExports;
    uint16_t mgrOptions;
    // The number in a reserved name is its byte offset: 46 + 192 = 238, where genOptions starts. A
    // new field carved out of a gap must shrink the gap by its own size.
    uint8_t reservedAt46[192];

    // Option words and numbers.
    uint16_t genOptions;
    uint16_t mbOptions;
    uint16_t mailOptions;
    uint16_t maxPktSizeKb;
    uint16_t dupRecsK;
    uint16_t mailer;
    uint16_t bbsProgram;
    uint16_t maxBundleSizeKb;
    uint8_t reservedAt254[2];
    int16_t autoRenumber;
    uint8_t reservedAt258[4];
    uint16_t maxNetMsgs;
    uint16_t logMask;
    uint16_t logStyle;
    uint16_t activeTimeOut;
    uint16_t maxMsgSizeKb;
    uint16_t defRescanSize;
    uint16_t oldMsgDays;
    uint16_t pingOptions;  // every bit inverted: use the accessors of config/config_options.h
    uint8_t reservedAt278[58];

    // General texts.
    uint16_t colorSet;
    char sysopName[36];
    uint16_t defCompression;
    uint8_t reservedAt376[24];
    uint8_t tearType;
    char customTear[25];
    char tossSummaryFile[48];
    uint16_t recoveryBoard;
    uint16_t badBoard;
    uint16_t dupBoard;
    char topic1[16];
    char topic2[16];

    // Directories and file names.
    char messageBasePath[48];
    char netmailPath[48];
    char sentNetmailPath[48];
    char rcvdNetmailPath[48];
    char inboundPath[48];
    char outboundPath[48];
    char localPktPath[48];
    char logFileName[48];
    uint8_t reservedAt896[48];
    char semaphorePath[48];
    char persMailPath[48];
    char areaMgrLogName[48];
    char aeBbsAreaPath[48];
    char aeFolderPath[48];
    char aeAreasBbsPath[48];
    char aeAreasGldPath[48];
    // AutoExport for the Linux readers of the bases: files, not directories; empty: not written.
    char aeNntpGroupsFile[48];       // the news server's groups list (every JAM area)
    char aeGoldedPlusAreasFile[48];  // the AREADEF list of the editor's text configuration
    uint8_t reservedAt1376[672];
    char aeOldCfgPath[48];
    uint8_t reservedAt2096[464];

    // Groups, users and further files.
    char groupNames[kGroupCount][27];
    uint8_t reservedAt3262[834];
    ScanUserEntry users[kScanUserCount];
    uint8_t reservedAt4608[1120];
    char ftscprodFile[48];
    char inboundBackupPath[48];
    char outboundBackupPath[48];
    char emailAddress[57];
    char authorServer[57];  // the message server of "Say Hi to the author"; empty: none
    uint8_t reservedAt5986[46];
    char smtpServer[57];
    uint8_t reservedAt6089[23];
    char tossedAreasList[48];
    char sentEchoPath[48];
    uint8_t reservedAt6208[960];

    // Runs from 7168 to 9216 and so crosses the 8192-byte end of the older layout: entries 0 to 15
    // lie before it, entries 16 to 31 behind it. A file in the older layout can supply only the
    // first 16.
    UplinkEntry uplinks[kUplinkCount];

    // Archiver command lines, slots in menu order (see config/archiver_commands.h).
    uint8_t reservedAt9216[2048];
    char unarcCmd[kArchiverSlotCount][48];
    // 11264 + 11 * 48 = 11792, and these 240 bytes, the size of five more slots, lead up to
    // preUnarcCmd at 12032.
    uint8_t reservedAt11792[240];
    char preUnarcCmd[48];
    char postUnarcCmd[48];
    char arcCmd[kArchiverSlotCount][48];
    uint8_t reservedAt12656[240];
    char preArcCmd[48];
    char postArcCmd[48];

    // Netmail board of each own address, indexed by AKA index.
    char netBoardComment[kAkaCount][51];
    // The board settings are parallel arrays, one per property. Moving or deleting an own address
    // means moving the same index in each of them, and in netmailBoard and akaList as well.
    char netBoardQwkName[kAkaCount][13];
    uint16_t netBoardOptions[kAkaCount];
    uint8_t netBoardMsgKinds[kAkaCount];
    uint16_t netBoardDaysOld[kAkaCount];
    uint16_t netBoardMsgs[kAkaCount];
    uint8_t netBoardTplGroups[kAkaCount];
    uint8_t netBoardAttr[kAkaCount];
    uint8_t netBoardAttr2[kAkaCount];
    uint16_t netBoardAttrEx[kAkaCount];
    uint8_t netBoardAliases[kAkaCount];
    uint16_t netBoardGroup[kAkaCount];
    uint16_t netBoardAltGroups[kAkaCount][3];
    uint16_t netBoardMinAge[kAkaCount];
    uint16_t netBoardDaysRcvd[kAkaCount];
    uint8_t netBoardReplyStatus[kAkaCount];
    NetBoardSecurity netBoardReadSec;
    NetBoardSecurity netBoardWriteSec;
    NetBoardSecurity netBoardSysopSec;
    NetBoardTemplateSecurity netBoardTemplateSec;
    uint8_t reservedAt17152[512];
    // 0 means no board. netmailBoardOf turns it into -1, whereas isNetmailBoard compares it like
    // any other number.
    uint16_t netmailBoard[kAkaCount];
    uint8_t reservedAt17728[64];

    // Own addresses; entry 0 is the main address, zone 0 = not defined.
    AkaEntry akaList[kAkaCount];
    // The 32 address entries of 10 bytes end at 17792 + 320 = 18112; this gap fills the record up
    // to 18432.
    uint8_t reservedAt18112[320];
};

#pragma pack(pop)

// When one of these asserts fails, existing files would be misread, so the layout has to be
// restored rather than the expected number adjusted.
static_assert(sizeof(UplinkEntry) == 64);
static_assert(offsetof(UplinkEntry, areaFixProg) == 8);
static_assert(offsetof(UplinkEntry, areaFixPwd) == 17);
static_assert(offsetof(UplinkEntry, areasFileName) == 34);
static_assert(offsetof(UplinkEntry, authGroups) == 48);
static_assert(offsetof(UplinkEntry, uplinkOptions) == 53);
static_assert(offsetof(UplinkEntry, bclReportType) == 55);
static_assert(sizeof(ScanUserEntry) == 64);
static_assert(sizeof(NetBoardSecurity) == 320);
static_assert(sizeof(NetBoardTemplateSecurity) == 320);

static_assert(sizeof(ConfigRecord) == kConfigRecordSize);
static_assert(std::is_trivially_copyable_v<ConfigRecord>);
static_assert(offsetof(ConfigRecord, lastMsgIdSerial) == 36);
static_assert(offsetof(ConfigRecord, maxExports) == 42);
static_assert(offsetof(ConfigRecord, genOptions) == 238);
static_assert(offsetof(ConfigRecord, autoRenumber) == 256);
static_assert(offsetof(ConfigRecord, pingOptions) == 276);
static_assert(offsetof(ConfigRecord, colorSet) == 336);
static_assert(offsetof(ConfigRecord, tearType) == 400);
static_assert(offsetof(ConfigRecord, topic2) == 496);
static_assert(offsetof(ConfigRecord, messageBasePath) == 512);
static_assert(offsetof(ConfigRecord, semaphorePath) == 944);
static_assert(offsetof(ConfigRecord, aeAreasGldPath) == 1232);
static_assert(offsetof(ConfigRecord, aeNntpGroupsFile) == 1280);
static_assert(offsetof(ConfigRecord, aeGoldedPlusAreasFile) == 1328);
static_assert(offsetof(ConfigRecord, aeOldCfgPath) == 2048);
static_assert(offsetof(ConfigRecord, groupNames) == 2560);
static_assert(offsetof(ConfigRecord, users) == 4096);
static_assert(offsetof(ConfigRecord, ftscprodFile) == 5728);
static_assert(offsetof(ConfigRecord, emailAddress) == 5872);
static_assert(offsetof(ConfigRecord, authorServer) == 5929);
static_assert(offsetof(ConfigRecord, smtpServer) == 6032);
static_assert(offsetof(ConfigRecord, tossedAreasList) == 6112);
static_assert(offsetof(ConfigRecord, sentEchoPath) == 6160);
static_assert(offsetof(ConfigRecord, uplinks) == 7168);
static_assert(offsetof(ConfigRecord, unarcCmd) == 11264);
static_assert(offsetof(ConfigRecord, preUnarcCmd) == 12032);
static_assert(offsetof(ConfigRecord, arcCmd) == 12128);
static_assert(offsetof(ConfigRecord, preArcCmd) == 12896);
static_assert(offsetof(ConfigRecord, postArcCmd) == 12944);
static_assert(offsetof(ConfigRecord, netBoardComment) == 12992);
static_assert(offsetof(ConfigRecord, netBoardQwkName) == 14624);
static_assert(offsetof(ConfigRecord, netBoardOptions) == 15040);
static_assert(offsetof(ConfigRecord, netBoardAltGroups) == 15520);
static_assert(offsetof(ConfigRecord, netBoardReplyStatus) == 15840);
static_assert(offsetof(ConfigRecord, netBoardReadSec) == 15872);
static_assert(offsetof(ConfigRecord, netBoardTemplateSec) == 16832);
static_assert(offsetof(ConfigRecord, netmailBoard) == 17664);
static_assert(offsetof(ConfigRecord, akaList) == 17792);
