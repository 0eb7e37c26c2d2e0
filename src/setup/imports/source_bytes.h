#pragma once
// Bounds-checked reads of the fixed records of a binary source file: a record that is not wholly there is never
// read, and every text field stops at its width.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

class SourceRecord {
public:
    SourceRecord() = default;
    explicit SourceRecord(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    uint32_t u32(size_t at) const { return u16(at) | (uint32_t{u16(at + 2)} << 16); }
    FtnAddress address(size_t at) const { return {u16(at), u16(at + 2), u16(at + 4), u16(at + 6)}; }
    // At most width characters, up to the first NUL.
    std::string text(size_t at, size_t width) const;
    size_t size() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
};

// The record of size bytes at offset, or none when the source ends before its last byte.
[[nodiscard]] bool recordAt(std::span<const uint8_t> source, uint64_t offset, size_t size, SourceRecord& record);

// ASCII upper case.
std::string upperCased(std::string_view text);
