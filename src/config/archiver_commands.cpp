/*
 * Maps an archiver type code to its slot in the pack or unpack command table and fetches the
 * command line there. Both directions share one mapping and differ only for Custom.
 */
#include "config/archiver_commands.h"

#include "common/text/field_text.h"

namespace {

constexpr uint8_t kTypeCustom = 7;
constexpr uint8_t kTypeJar = 10;

// Types 0-6 share their number with the slot; 8 and 9 moved down one place behind Custom.
int sharedSlot(uint8_t archiverType) {
    if (archiverType < kTypeCustom) return archiverType;
    // Type 8 gives slot 7 and type 9 gives slot 8. Custom itself falls through to -1, because slot
    // 9 means something else when unpacking.
    if (archiverType > kTypeCustom && archiverType < kTypeJar) return archiverType - 1;
    if (archiverType == kTypeJar) return kSlotJar;
    return -1;
}

}  // namespace

int compressionSlot(uint8_t archiverType) {
    return archiverType == kTypeCustom ? kSlotCustom : sharedSlot(archiverType);
}

int decompressionSlot(uint8_t archiverType) { return sharedSlot(archiverType); }

std::string_view compressionCommand(const ConfigRecord& cfg, uint8_t archiverType) {
    const int slot = compressionSlot(archiverType);
    return slot < 0 ? std::string_view{} : fieldText(cfg.arcCmd[slot]);
}

std::string_view decompressionCommand(const ConfigRecord& cfg, uint8_t archiverType) {
    const int slot = decompressionSlot(archiverType);
    return slot < 0 ? std::string_view{} : fieldText(cfg.unarcCmd[slot]);
}
