#pragma once
// Archiver command slots of ConfigRecord. The slots are in menu order, which differs from
// the archiver type codes: type 7 (Custom) is compression slot 9, types 8-10 (UC2, RAR,
// JAR) are slots 7, 8 and 10.
#include <cstdint>
#include <string_view>

#include "config/config_record.h"

inline constexpr int kSlotArc = 0;
inline constexpr int kSlotZip = 1;
inline constexpr int kSlotLzh = 2;
inline constexpr int kSlotPak = 3;
inline constexpr int kSlotZoo = 4;
inline constexpr int kSlotArj = 5;
inline constexpr int kSlotSqz = 6;
inline constexpr int kSlotUc2 = 7;
inline constexpr int kSlotRar = 8;
inline constexpr int kSlotGus = 9;     // unarcCmd: General Unpack Shell
inline constexpr int kSlotCustom = 9;  // arcCmd: the "-?-" extra utility
inline constexpr int kSlotJar = 10;

// Slot of an archiver type, or -1 when the type has none in that table.
[[nodiscard]] int compressionSlot(uint8_t archiverType);
int decompressionSlot(uint8_t archiverType);

// The command line of the type; empty when the type has no slot or the slot is not set.
// The GUS fallback for unknown formats is the caller's decision (unarcCmd[kSlotGus]).
std::string_view compressionCommand(const ConfigRecord& cfg, uint8_t archiverType);
std::string_view decompressionCommand(const ConfigRecord& cfg, uint8_t archiverType);
