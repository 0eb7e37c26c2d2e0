/*
 * Moves the configuration record to and from raw bytes. Reading makes a copy, while both
 * configBytes overloads return views of the caller's record, which must outlive them.
 */
#include "config/config_bytes.h"

#include <cstring>

std::optional<ConfigRecord> configFromBytes(std::span<const std::byte> bytes) {
    // The exact size is required before the fixed-length copy below.
    if (bytes.size() != kConfigRecordSize) return std::nullopt;
    ConfigRecord cfg;
    std::memcpy(&cfg, bytes.data(), kConfigRecordSize);
    return cfg;
}

std::span<const std::byte, kConfigRecordSize> configBytes(const ConfigRecord& cfg) {
    return std::span<const std::byte, kConfigRecordSize>(reinterpret_cast<const std::byte*>(&cfg), kConfigRecordSize);
}

std::span<std::byte, kConfigRecordSize> configBytes(ConfigRecord& cfg) {
    return std::span<std::byte, kConfigRecordSize>(reinterpret_cast<std::byte*>(&cfg), kConfigRecordSize);
}
