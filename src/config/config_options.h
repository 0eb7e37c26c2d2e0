/*
 * Names the bits of the 16-bit option words and reads or changes the ping settings. Most words are
 * used directly, testing a mask with & and setting it with |. The ping word goes through functions
 * instead: pingSettingOn and setPingSetting hold its inversion in one place, and the named
 * accessors pass their mask to pingSettingOn. The values are stored in tolvo.cfg, so renumbering
 * one would change the meaning of existing files.
 */
#pragma once
// Bits of the option words of ConfigRecord. The log mask bits are the LOG_ categories.
#include <cstdint>

#include "config/config_record.h"

// internetOptions
inline constexpr uint16_t kInternetSendSmtp = 0x0001;

// mgrOptions
inline constexpr uint16_t kMgrKeepRequests = 0x0001;
// The same value recurs in other words: 0x0002 is also kMbSortUseSubject and kMailNoPointInPath.
// As the masks are all plain uint16_t, the compiler does not notice one used with the wrong word.
inline constexpr uint16_t kMgrKeepReceipts = 0x0002;
inline constexpr uint16_t kMgrUplinkAreasList = 0x0004;
inline constexpr uint16_t kMgrAutoDisconnect = 0x0010;
inline constexpr uint16_t kMgrAllowPlusAll = 0x0200;
inline constexpr uint16_t kMgrAllowActive = 0x0400;
inline constexpr uint16_t kMgrAllowAutoBcl = 0x0800;
inline constexpr uint16_t kMgrAllowPassword = 0x1000;
inline constexpr uint16_t kMgrAllowPktPwd = 0x2000;
inline constexpr uint16_t kMgrAllowNotify = 0x4000;
inline constexpr uint16_t kMgrAllowCompression = 0x8000;

// genOptions
inline constexpr uint16_t kGenMonochrome = 0x0040;
// folderFileBytes then takes the area's comment as the folder title; an area without a comment
// still shows its tag.
inline constexpr uint16_t kGenFolderUseComment = 0x0080;
inline constexpr uint16_t kGenAreasBbsIncludePt = 0x0100;
inline constexpr uint16_t kGenBbsAreaUseComment = 0x0200;
inline constexpr uint16_t kGenIncludeBadDupRecovery = 0x0800;
inline constexpr uint16_t kGenControlCodes = 0x1000;
inline constexpr uint16_t kGenTolvoMtAware = 0x2000;
inline constexpr uint16_t kGenTolkitMtAware = 0x4000;
inline constexpr uint16_t kGenObsoleteRa2 = 0x8000;  // only read by the load-time fix-up

// mbOptions
inline constexpr uint16_t kMbSortNewMessages = 0x0001;
inline constexpr uint16_t kMbSortUseSubject = 0x0002;
inline constexpr uint16_t kMbUpdateReplyChains = 0x0004;
inline constexpr uint16_t kMbReTear = 0x0008;
inline constexpr uint16_t kMbRemoveLf = 0x0020;
inline constexpr uint16_t kMbRemoveRe = 0x0040;
inline constexpr uint16_t kMbRemoveSoftCr = 0x0080;
inline constexpr uint16_t kMbScanAlways = 0x0100;
inline constexpr uint16_t kMbUpdateTextAfterScan = 0x0200;
inline constexpr uint16_t kMbQuickToss = 0x1000;
inline constexpr uint16_t kMbCheckDupeNetBoards = 0x2000;
inline constexpr uint16_t kMbIncludeSentMail = 0x4000;
inline constexpr uint16_t kMbImportNetmailToSysop = 0x8000;

// mailOptions
inline constexpr uint16_t kMailRemoveNetmailKludges = 0x0001;
inline constexpr uint16_t kMailNoPointInPath = 0x0002;
// newConfigRecord turns on this bit and kMailDupeDetection, so a new record has mailOptions
// 0x0104.
inline constexpr uint16_t kMailCheckPktDest = 0x0004;
inline constexpr uint16_t kMailNeverUseArcmail = 0x0008;
inline constexpr uint16_t kMailBusyFlags = 0x0010;
inline constexpr uint16_t kMailDailyBundles = 0x0020;
inline constexpr uint16_t kMailNewMailWarning = 0x0040;
inline constexpr uint16_t kMailKillBadArcmail = 0x0080;
inline constexpr uint16_t kMailDupeDetection = 0x0100;
inline constexpr uint16_t kMailIgnoreMsgId = 0x0200;
inline constexpr uint16_t kMailOutOfZone = 0x0400;
inline constexpr uint16_t kMailExtBundleNames = 0x0800;
inline constexpr uint16_t kMailIncludeNetmail = 0x1000;
inline constexpr uint16_t kMailSetPvtOnImport = 0x2000;
inline constexpr uint16_t kMailKeepExportedNetmail = 0x4000;
// With this one all sixteen bits of mailOptions are taken; a further setting needs another word.
inline constexpr uint16_t kMailKillEmptyNetmail = 0x8000;

// uplinkOptions of UplinkEntry
inline constexpr uint16_t kUplinkAddPlus = 0x0001;
inline constexpr uint16_t kUplinkUnconditional = 0x0010;

// pingOptions: every bit is stored inverted, a set bit means the setting is off.
// The names say so; callers should use the accessors below.
inline constexpr uint16_t kPingBitNoPing = 0x0001;
inline constexpr uint16_t kPingBitNoTrace = 0x0002;
inline constexpr uint16_t kPingBitNoKeepPingRequests = 0x0004;
// 0x0008 has no name here; setPingSetting leaves bits outside its mask as they were.
inline constexpr uint16_t kPingBitNoKeepPingResponses = 0x0010;
inline constexpr uint16_t kPingBitNoKeepTraceResponses = 0x0020;

// A ping setting as the menu shows it: on when its inverted bit is clear.
[[nodiscard]] inline bool pingSettingOn(const ConfigRecord& cfg, uint16_t invertedBit) {
    // A zeroed word means every setting is on, which is how newConfigRecord leaves it. If the mask
    // holds several bits, all of them must be clear.
    return (cfg.pingOptions & invertedBit) == 0;
}

inline void setPingSetting(ConfigRecord& cfg, uint16_t invertedBit, bool on) {
    // The operators work on int after promotion, hence the casts back to 16 bits. Turning trace on
    // in 0x0003 clears 0x0002 and leaves 0x0001, so ping itself stays off.
    cfg.pingOptions = on ? static_cast<uint16_t>(cfg.pingOptions & ~invertedBit)
                         : static_cast<uint16_t>(cfg.pingOptions | invertedBit);
}

[[nodiscard]] inline bool pingEnabled(const ConfigRecord& cfg) { return pingSettingOn(cfg, kPingBitNoPing); }
[[nodiscard]] inline bool traceEnabled(const ConfigRecord& cfg) { return pingSettingOn(cfg, kPingBitNoTrace); }
// Looks at its own bit alone, so it can be true while pingEnabled is false; a caller that needs
// both must ask both.
[[nodiscard]] inline bool keepPingRequests(const ConfigRecord& cfg) {
    return pingSettingOn(cfg, kPingBitNoKeepPingRequests);
}
[[nodiscard]] inline bool keepPingResponses(const ConfigRecord& cfg) {
    return pingSettingOn(cfg, kPingBitNoKeepPingResponses);
}
[[nodiscard]] inline bool keepTraceResponses(const ConfigRecord& cfg) {
    return pingSettingOn(cfg, kPingBitNoKeepTraceResponses);
}
