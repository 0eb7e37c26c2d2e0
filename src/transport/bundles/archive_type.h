#pragma once
// Archive formats of mail bundles, recognised by their first bytes. The codes are shared
// with the node record's "Compression" and the default compression setting.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum ArchiverType : uint8_t {
    kArchiverArc = 0,
    kArchiverZip = 1,
    kArchiverLzh = 2,
    kArchiverPak = 3,
    kArchiverZoo = 4,
    kArchiverArj = 5,
    kArchiverSqz = 6,
    kArchiverCustom = 7,
    kArchiverUc2 = 8,
    kArchiverRar = 9,
    kArchiverJar = 10,
    kArchiverUnreadable = 254,  // cannot be opened, or fewer than 2 bytes
    kArchiverUnknown = 255,     // detection: unknown format; node setting: no compression
};

// Bytes looked at by the detection.
inline constexpr size_t kArchiveSignatureBytes = 29;

// The first bytes of a file (at most 29 are looked at).
ArchiverType detectArchiveBytes(std::span<const uint8_t> bytes);
ArchiverType detectArchiveType(const std::string& path);

// "arc", "zip", ... "Custom", "Unknown" for messages.
std::string_view archiverName(uint8_t type);
