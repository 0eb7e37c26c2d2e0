#pragma once
// Which bits of a stored record the named settings account for. Whatever else is set (reserved
// bytes, unknown option bits, bytes behind a text's terminator) is carried in the text as
// "OFFSET:HEX" runs, so that a record comes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteCoverage {
public:
    explicit ByteCoverage(std::size_t size) : mask_(size, 0) {}

    void mark(std::size_t offset, std::size_t width);
    // The bits of a little-endian integer of width bytes.
    void markBits(std::size_t offset, std::size_t width, uint32_t mask);
    // The bits of record outside the marked ones, as runs of non-zero bytes.
    std::vector<std::string> unnamedRuns(std::span<const uint8_t> record) const;
    // Whether any set bit of bytes at offset falls on a marked bit.
    [[nodiscard]] bool overlaps(std::size_t offset, std::span<const uint8_t> bytes) const;

private:
    std::vector<uint8_t> mask_;
};

struct UnnamedRun {
    std::size_t offset = 0;
    std::vector<uint8_t> bytes;
};

// "OFFSET:HEX" (decimal offset, an even number of hex digits); nullopt when malformed.
[[nodiscard]] std::optional<UnnamedRun> parseUnnamedRun(std::string_view text);

std::string hexBytes(std::span<const uint8_t> bytes);
// An even number of hex digits; nullopt otherwise.
[[nodiscard]] std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view hex);

// Little-endian integers of 1-4 bytes inside a record.
uint32_t readStored(std::span<const uint8_t> record, std::size_t offset, std::size_t width);
void writeStored(std::span<uint8_t> record, std::size_t offset, std::size_t width, uint32_t value);
