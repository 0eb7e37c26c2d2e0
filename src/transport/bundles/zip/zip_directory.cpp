/*
 * Returns the raw central directory of a zip whose end record is the last 22 bytes of the file,
 * and nothing for any other file.
 */
#include "transport/bundles/zip/zip_directory.h"

#include <cstdint>
#include <cstring>

#include "platform/file_handle.h"

std::optional<std::string> finishedZipDirectory(const std::string& path) {
    constexpr size_t kEndRecord = 22;
    constexpr uint32_t kMaxDirectory = 16u * 1024 * 1024;
    File file;
    if (!file.open(path, kOpenRead)) return std::nullopt;
    const int64_t size = file.size();
    unsigned char end[kEndRecord];
    // The signed comparison also turns away a negative size.
    if (size < static_cast<int64_t>(kEndRecord) || !file.readFullyAt(end, sizeof end, size - int64_t{kEndRecord}))
        return std::nullopt;
    if (std::memcmp(end, "PK\x05\x06", 4) != 0) return std::nullopt;
    // Each byte is widened before its shift, since a high byte of 0x80 or more would overflow an
    // int at 24 bits.
    auto u32 = [&](size_t at) {
        return uint32_t{end[at]} | uint32_t{end[at + 1]} << 8 | uint32_t{end[at + 2]} << 16 |
               uint32_t{end[at + 3]} << 24;
    };
    const uint32_t directorySize = u32(12), directoryOffset = u32(16);
    // The three parts must meet exactly: 300 directory bytes at offset 5000 need a file of 5322.
    if (directorySize > kMaxDirectory || int64_t{directoryOffset} + directorySize + int64_t{kEndRecord} != size)
        return std::nullopt;
    std::string directory(directorySize, '\0');
    if (!file.readFullyAt(directory.data(), directory.size(), directoryOffset)) return std::nullopt;
    return directory;
}
