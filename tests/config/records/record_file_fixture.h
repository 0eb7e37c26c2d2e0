/*
 * Builds the bytes of area and node files without the record structs, so a test can compare what
 * RecordFile reads and writes with an independent picture of the format. A file is rawHeader's
 * result, usually through areaHeader or nodeHeader, followed by the records as plain string
 * concatenation. The count and the record size in the header are whatever the caller passes and
 * are not compared with the records appended, which lets tests build files that contradict
 * themselves.
 */
#pragma once
// Record files built byte by byte, for the record file tests.
#include "config/records/record_file.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <string>

// Writes in place and does not grow the string, so offset + width must lie within it.
inline void putLe(std::string& bytes, size_t offset, size_t width, uint64_t value) {
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

inline uint64_t getLe(const std::string& bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    // The detour over uint8_t is needed where char is signed: 0xFF would otherwise widen to all
    // ones and overwrite the higher bytes.
    for (size_t i = 0; i < width; ++i) value |= uint64_t(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

inline std::string rawHeader(std::string_view text, uint16_t fileType, uint16_t recordCount, uint16_t recordSize,
                             uint16_t headerSize = 50) {
    // Never shorter than 50 bytes, because the fields below reach up to offset 49. A headerSize of
    // 49 therefore gives a complete header that only states a wrong size.
    std::string h(headerSize < 50 ? 50 : headerSize, '\0');
    h.replace(0, text.size(), text);
    // The end mark directly follows the text, and zeros fill the rest up to offset 32.
    h[text.size()] = '\x1A';
    putLe(h, 32, 2, 0x0110);
    putLe(h, 34, 2, fileType);
    putLe(h, 36, 2, headerSize);
    putLe(h, 38, 4, 1000000000);  // creation time
    putLe(h, 42, 4, 1000000001);
    putLe(h, 46, 2, recordCount);
    putLe(h, 48, 2, recordSize);
    return h;
}

inline std::string areaHeader(uint16_t count, uint16_t size, uint16_t fileType = 0x0402) {
    return rawHeader("Tolvo Area File rev. 1.1", fileType, count, size);
}

inline std::string nodeHeader(uint16_t count, uint16_t size) {
    return rawHeader("Tolvo Node File rev. 1.1", 0x0202, count, size);
}

// An area record in the current layout with a tag and numbered export entries (node 1..).
inline std::string rawArea(std::string_view tag, unsigned maxExports, unsigned usedExports) {
    std::string r(512 + 10 * maxExports, '\0');
    r.replace(0, 2, "AE");
    r.replace(4, tag.size(), tag);
    // Gives 2:280/1, 2:280/2 and so on, with the point left zero at + 6. usedExports must not
    // exceed maxExports, since the string has no room beyond that.
    for (unsigned i = 0; i < usedExports; ++i) {
        putLe(r, 512 + 10 * i, 2, 2);
        putLe(r, 512 + 10 * i + 2, 2, 280);
        putLe(r, 512 + 10 * i + 4, 2, i + 1);
        putLe(r, 512 + 10 * i + 8, 2, kExportReadOnly);
    }
    return r;
}

inline RecordFileOptions areaOptions(unsigned maxExports, bool upgrade = false) {
    RecordFileOptions options;
    options.maxExports = maxExports;
    options.upgradeMode = upgrade;
    return options;
}
