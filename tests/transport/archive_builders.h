#pragma once
// Archives written byte by byte, so that member names, types and sizes can be anything a hostile sender
// would put there.
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/crc32.h"

inline std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }
inline uint32_t zipCrc(const std::string& data) { return ~crc32Update(kCrc32Start, data); }

// A zip of stored members unless said otherwise.
struct ZipMember {
    std::string name;
    std::string data;
    bool symlink = false;  // data is the link target
    // Deflated members: data is the raw deflate stream of size bytes with that CRC.
    bool deflated = false;
    uint32_t size = 0;
    uint32_t crc = 0;
    bool badCrc = false;  // the CRC recorded is not the data's
};

inline std::string zipArchive(const std::vector<ZipMember>& members) {
    std::string local, central;
    for (const ZipMember& m : members) {
        const uint32_t offset = static_cast<uint32_t>(local.size());
        const uint32_t size = m.deflated ? m.size : static_cast<uint32_t>(m.data.size());
        const std::string common = le16(m.deflated ? 20 : 10) + le16(0) + le16(m.deflated ? 8 : 0) + le16(0) +
                                   le16(0x21) + le32((m.deflated ? m.crc : zipCrc(m.data)) ^ (m.badCrc ? 1u : 0u)) +
                                   le32(static_cast<uint32_t>(m.data.size())) + le32(size) +
                                   le16(static_cast<uint16_t>(m.name.size())) + le16(0);
        local += "PK\x03\x04" + common + m.name + m.data;
        const uint32_t mode = m.symlink ? 0120777u : 0100644u;
        central += std::string("PK\x01\x02") + le16(0x031E) + common + le16(0) + le16(0) + le16(0) + le32(mode << 16) +
                   le32(offset) + m.name;
    }
    const uint16_t count = static_cast<uint16_t>(members.size());
    return local + central + "PK\x05\x06" + le16(0) + le16(0) + le16(count) + le16(count) +
           le32(static_cast<uint32_t>(central.size())) + le32(static_cast<uint32_t>(local.size())) + le16(0);
}

// A level-0 LZH archive with one stored (-lh0-) member.
inline std::string lzhArchive(const std::string& name, const std::string& data) {
    auto crc16 = [](const std::string& bytes) {
        uint16_t crc = 0;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    std::string body = "-lh0-" + le32(static_cast<uint32_t>(data.size())) + le32(static_cast<uint32_t>(data.size())) +
                       le32(0x5A210000) + "\x20" + std::string(1, '\0') +
                       std::string(1, static_cast<char>(name.size())) + name + le16(crc16(data));
    unsigned sum = 0;
    for (unsigned char b : body) sum += b;
    return std::string(1, static_cast<char>(body.size())) + std::string(1, static_cast<char>(sum & 0xFF)) + body +
           data + std::string(1, '\0');
}
