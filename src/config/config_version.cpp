/*
 * Judges a configuration by its first two bytes, with a strict rule for the tosser and a wider one
 * for the setup program. stampCurrentVersion applies the wider rule and raises an accepted record
 * to the minor version that the tosser requires.
 */
#include "config/config_version.h"

#include "config/config_bytes.h"

namespace {

constexpr uint8_t kOlderLayoutMinor = 36;  // '$'

// Must be tested before majorOf and minorOf, which index the span without a check of their own.
bool hasVersion(std::span<const std::byte> bytes) { return bytes.size() >= 2; }
uint8_t majorOf(std::span<const std::byte> bytes) { return std::to_integer<uint8_t>(bytes[0]); }
uint8_t minorOf(std::span<const std::byte> bytes) { return std::to_integer<uint8_t>(bytes[1]); }

}  // namespace

ConfigVersionStatus tosserConfigVersion(std::span<const std::byte> bytes) {
    if (!hasVersion(bytes)) return ConfigVersionStatus::refused;
    if (majorOf(bytes) == kConfigVersionMajor && minorOf(bytes) == kConfigVersionMinor)
        return ConfigVersionStatus::accepted;
    if (majorOf(bytes) == kConfigVersionMajor && minorOf(bytes) == kOlderLayoutMinor)
        return ConfigVersionStatus::refusedOlderLayout;
    return ConfigVersionStatus::refused;
}

ConfigVersionStatus setupConfigVersion(std::span<const std::byte> bytes) {
    if (!hasVersion(bytes) || majorOf(bytes) != kConfigVersionMajor) return ConfigVersionStatus::refused;
    const uint8_t minor = minorOf(bytes);
    // 92, 93 and 94 pass; 91 and 95 do not.
    if (minor >= 92 && minor <= kConfigVersionMinor) return ConfigVersionStatus::accepted;
    return minor == kOlderLayoutMinor ? ConfigVersionStatus::refusedOlderLayout : ConfigVersionStatus::refused;
}

bool stampCurrentVersion(ConfigRecord& cfg) {
    if (setupConfigVersion(configBytes(cfg)) != ConfigVersionStatus::accepted) return false;
    // An already current record counts as unchanged: minor 93 returns true, 94 returns false.
    if (cfg.versionMinor == kConfigVersionMinor) return false;
    cfg.versionMinor = kConfigVersionMinor;
    return true;
}
