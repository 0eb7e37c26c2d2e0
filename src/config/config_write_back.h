#pragma once
// The two byte ranges of tolvo.cfg that the tosser and the tools write back in place at the
// end of a run; everything else on disk belongs to the setup program.
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/config_record.h"

struct ConfigByteRange {
    std::size_t offset;
    std::size_t length;
};

inline constexpr ConfigByteRange kMsgIdSerialRange{offsetof(ConfigRecord, lastMsgIdSerial), sizeof(uint32_t)};
inline constexpr ConfigByteRange kUplinkTableRange{offsetof(ConfigRecord, uplinks), sizeof(UplinkEntry) * kUplinkCount};
static_assert(kMsgIdSerialRange.offset == 36 && kMsgIdSerialRange.length == 4);
static_assert(kUplinkTableRange.offset == 7168 && kUplinkTableRange.length == 2048);

// The record's bytes of a write-back range.
std::span<const std::byte> configRangeBytes(const ConfigRecord& cfg, ConfigByteRange range);

// The tools write the serial back only when one was loaded and it moved; the tosser always does.
[[nodiscard]] bool toolsWriteBackSerial(uint32_t serialAtLoad, uint32_t serialNow);

struct [[nodiscard]] UplinkMergeResult {
    int replaced = 0;  // areasFileName fields taken from this run
    int skipped = 0;   // changed in this run, but the entry on disk now holds another uplink
};

// Folds this run's areasFileName changes (atLoad -> now, matched by index) into the uplink table
// just re-read from disk, so the setup program's edits made during the run survive. An entry
// whose address on disk differs from the run's is left alone and counted as skipped.
UplinkMergeResult mergeUplinkChanges(std::span<std::byte, kUplinkTableRange.length> freshTable,
                                     std::span<const UplinkEntry, kUplinkCount> atLoad,
                                     std::span<const UplinkEntry, kUplinkCount> now);
