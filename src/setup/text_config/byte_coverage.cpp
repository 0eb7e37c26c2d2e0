/*
 * Keeps one mask bit for each bit of a record and turns set bits outside the mask into text runs.
 * A dump marks the fields it names and then asks for unnamedRuns; parseUnnamedRun reads such a run
 * back, and overlaps tells whether it collides with a marked field.
 */
#include "setup/text_config/byte_coverage.h"

#include <charconv>

namespace {

constexpr std::size_t kRunBytesPerLine = 32;
constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A range that reaches past the record is cut at its end.
void ByteCoverage::mark(std::size_t offset, std::size_t width) {
    for (std::size_t i = 0; i < width && offset + i < mask_.size(); ++i) mask_[offset + i] = 0xFF;
}

// Mask 0x0180 over two bytes marks 0x80 in the first and 0x01 in the second. Earlier marks stay.
// Width must not exceed 4, because a 32-bit value cannot be shifted further.
void ByteCoverage::markBits(std::size_t offset, std::size_t width, uint32_t mask) {
    for (std::size_t i = 0; i < width && offset + i < mask_.size(); ++i)
        mask_[offset + i] |= static_cast<uint8_t>(mask >> (8 * i));
}

std::vector<std::string> ByteCoverage::unnamedRuns(std::span<const uint8_t> record) const {
    std::vector<std::string> runs;
    std::size_t i = 0;
    while (i < record.size()) {
        const auto unnamed = [&](std::size_t at) {
            return at < record.size() && at < mask_.size() && (record[at] & ~mask_[at]) != 0;
        };
        if (!unnamed(i)) {
            ++i;
            continue;
        }
        std::vector<uint8_t> bytes;
        const std::size_t start = i;
        // A run ends at a byte with nothing left over or after 32 bytes: 40 such bytes from offset
        // 100 give runs at 100 and 132. Marked bits are taken out, so 0xC1 under mask 0x01 is
        // written as c0.
        for (; bytes.size() < kRunBytesPerLine && unnamed(i); ++i) bytes.push_back(record[i] & ~mask_[i]);
        runs.push_back(std::to_string(start) + ":" + hexBytes(bytes));
    }
    return runs;
}

bool ByteCoverage::overlaps(std::size_t offset, std::span<const uint8_t> bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (offset + i < mask_.size() && (bytes[i] & mask_[offset + i]) != 0) return true;
    return false;
}

std::string hexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 0x0F];
    }
    return text;
}

// An empty string gives an empty list, not nullopt; parseUnnamedRun refuses that case itself.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]), low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<UnnamedRun> parseUnnamedRun(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    UnnamedRun run;
    // The number must end right at the colon, so "12x:ff" fails, as does one too large for the
    // type. "16:0a80" gives offset 16 and bytes 0x0a, 0x80. Whether the run fits a record is left
    // to the caller.
    const auto [end, error] = std::from_chars(text.data(), text.data() + colon, run.offset);
    if (error != std::errc{} || end != text.data() + colon) return std::nullopt;
    auto bytes = parseHexBytes(text.substr(colon + 1));
    if (!bytes || bytes->empty()) return std::nullopt;
    run.bytes = std::move(*bytes);
    return run;
}

// The caller keeps offset and width inside the record. Bytes 0x34 0x12 read as 0x1234.
uint32_t readStored(std::span<const uint8_t> record, std::size_t offset, std::size_t width) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < width && i < 4; ++i) value |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
    return value;
}

// Higher bits that do not fit are dropped: 0x12345 in two bytes is stored as 0x45 0x23.
void writeStored(std::span<uint8_t> record, std::size_t offset, std::size_t width, uint32_t value) {
    for (std::size_t i = 0; i < width && i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
