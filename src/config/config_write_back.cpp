/*
 * Picks the record bytes that go back to disk and merges a run's areasFileName changes into a
 * freshly read uplink table. The merge changes only the buffer it is given; writing that out is
 * the caller's step.
 */
#include "config/config_write_back.h"

#include <cstring>

#include "config/config_bytes.h"

std::span<const std::byte> configRangeBytes(const ConfigRecord& cfg, ConfigByteRange range) {
    // subspan does not check its arguments, so offset + length must stay within the record.
    return configBytes(cfg).subspan(range.offset, range.length);
}

bool toolsWriteBackSerial(uint32_t serialAtLoad, uint32_t serialNow) {
    return serialAtLoad != 0 && serialNow != serialAtLoad;
}

UplinkMergeResult mergeUplinkChanges(std::span<std::byte, kUplinkTableRange.length> freshTable,
                                     std::span<const UplinkEntry, kUplinkCount> atLoad,
                                     std::span<const UplinkEntry, kUplinkCount> now) {
    constexpr std::size_t kNameOffset = offsetof(UplinkEntry, areasFileName);
    constexpr std::size_t kNameSize = sizeof(UplinkEntry::areasFileName);
    UplinkMergeResult result;
    for (std::size_t i = 0; i < kUplinkCount; ++i) {
        // Compares all 13 bytes, including those behind the NUL.
        if (std::memcmp(atLoad[i].areasFileName, now[i].areasFileName, kNameSize) == 0) continue;
        std::byte* entry = freshTable.data() + i * sizeof(UplinkEntry);
        FtnAddress onDisk;
        // Copied out because the table is a plain byte buffer, not an array of UplinkEntry
        // objects.
        std::memcpy(&onDisk, entry, sizeof onDisk);
        if (!(onDisk == now[i].uplink)) {
            ++result.skipped;
            continue;
        }
        std::memcpy(entry + kNameOffset, now[i].areasFileName, kNameSize);
        ++result.replaced;
    }
    return result;
}
