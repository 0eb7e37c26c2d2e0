/*
 * Recognises the archive format of a bundle from the signature bytes near its start.
 * detectArchiveType reads up to 29 bytes and passes them to detectArchiveBytes, where the order of
 * the tests matters because the first match wins.
 */
#include "transport/bundles/archive_type.h"

#include <array>
#include <cstring>

#include "platform/file_handle.h"

namespace {

bool bytesAt(std::span<const uint8_t> b, size_t offset, std::initializer_list<uint8_t> expected) {
    // Bytes past the end count as no match, so callers need no length test of their own.
    if (offset + expected.size() > b.size()) return false;
    return std::memcmp(b.data() + offset, expected.begin(), expected.size()) == 0;
}

bool isZoo(std::span<const uint8_t> b) { return b.size() > 24 && bytesAt(b, 20, {0xDC, 0xA7, 0xC4, 0xFD}); }

}  // namespace

ArchiverType detectArchiveBytes(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> b = bytes.first(std::min(bytes.size(), kArchiveSignatureBytes));
    const size_t n = b.size();
    if (n < 2) return kArchiverUnreadable;
    if (bytesAt(b, 0, {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00})) return kArchiverRar;
    if (bytesAt(b, 14, {0x1A, 0x4A, 0x61, 0x72, 0x1B, 0x00})) return kArchiverJar;

    // Families known by their first three bytes: a wrong fourth byte or a too short file
    // leaves only the ZOO signature as a possibility.
    struct Family {
        uint8_t first[3];
        int fourth;  // -1: any
        ArchiverType type;
    };
    static constexpr Family kFamilies[] = {
        {{'U', 'C', '2'}, 0x1A, kArchiverUc2},
        {{'P', 'K', 0x03}, 0x04, kArchiverZip},
        {{'H', 'L', 'S'}, 'Q', kArchiverSqz},
    };
    for (const Family& f : kFamilies) {
        if (!bytesAt(b, 0, {f.first[0], f.first[1], f.first[2]})) continue;
        // 'P', 'K', 3 followed by 4 is zip; with another fourth byte the file is zoo or unknown,
        // and the tests below are skipped.
        if (n > 3 && b[3] == f.fourth) return f.type;
        return isZoo(b) ? kArchiverZoo : kArchiverUnknown;
    }
    if (isZoo(b)) return kArchiverZoo;
    if (n > 6 && b[2] == '-' && b[3] == 'l' && b[6] == '-') return kArchiverLzh;
    if (b[0] == 0x60) return b[1] == 0xEA ? kArchiverArj : kArchiverUnknown;
    // The second byte splits the two formats, 0 to 9 for arc and 10 to 19 for pak. A file shorter
    // than 29 bytes stays unknown even with a fitting start.
    if (b[0] == 0x1A && n == kArchiveSignatureBytes) {
        if (b[1] >= 10 && b[1] <= 19) return kArchiverPak;
        if (b[1] <= 9) return kArchiverArc;
    }
    return kArchiverUnknown;
}

ArchiverType detectArchiveType(const std::string& path) {
    File file;
    if (!file.open(path, kOpenRead)) return kArchiverUnreadable;
    std::array<uint8_t, kArchiveSignatureBytes> buffer{};
    const ssize_t n = file.read(buffer.data(), buffer.size());
    // Also catches a failed read, whose negative count must not reach the cast below.
    if (n < 2) return kArchiverUnreadable;
    return detectArchiveBytes(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
}

std::string_view archiverName(uint8_t type) {
    // Indexed by ArchiverType, so the order must follow the codes.
    static constexpr std::string_view kNames[] = {"arc", "zip",    "lzh", "pak", "zoo", "arj",
                                                  "sqz", "Custom", "uc2", "rar", "jar"};
    if (type < std::size(kNames)) return kNames[type];
    return "Unknown";
}
