#pragma once
// Readers of the fields of another program's file, as the AutoExport tests check them byte by byte.
#include <cstdint>
#include <cstring>
#include <string>

inline std::string cString(const std::string& bytes, size_t offset, size_t width) {
    const std::string field = bytes.substr(offset, width);
    return field.substr(0, field.find('\0'));
}
// A length byte and the text after it.
inline std::string counted(const std::string& bytes, size_t offset) {
    return bytes.substr(offset + 1, static_cast<uint8_t>(bytes[offset]));
}
inline unsigned u8(const std::string& bytes, size_t offset) { return static_cast<uint8_t>(bytes[offset]); }
inline uint16_t u16(const std::string& bytes, size_t offset) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}
inline uint32_t u32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
