#pragma once
// The copies of the area and node lists in the 1.02 layout, for programs that read only that one,
// written whole through a synced temporary into the directory "AutoExport for Tolvo 1.02 format" names.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/config_record.h"

inline constexpr uint16_t kOldAreaRecordSize = 836;
inline constexpr uint16_t kOldNodeRecordSize = 100;

// The bytes of the copies; areas are records of "Max exports" maxExports.
std::vector<uint8_t> oldLayoutAreas(std::span<const std::vector<uint8_t>> areas, unsigned maxExports, uint32_t nowUnix);
std::vector<uint8_t> oldLayoutNodes(std::span<const std::vector<uint8_t>> nodes, uint32_t nowUnix);

enum class OldCopyOutcome { notSet, written, sameDirectory, failed };
struct OldCopyResult {
    OldCopyOutcome outcome = OldCopyOutcome::notSet;
    std::string message;  // for the user: the same directory, or what failed
};
// Writes fileName (tolvo.ar or tolvo.nod) with bytes into the 1.02 directory, when one is set.
OldCopyResult writeOldLayoutCopy(const ConfigRecord& cfg, const std::string& systemDir, std::string_view fileName,
                                 std::span<const uint8_t> bytes);
