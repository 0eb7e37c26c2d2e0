#pragma once
// A 64-bit hash for what a 32-bit CRC key cannot tell apart often enough: message identities and the digest of a
// file another file belongs to. Its values are this program's own; no other program reads them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

class Hash64 {
public:
    // The same bytes give the same value however they are split between calls.
    Hash64& add(std::span<const std::byte> bytes);
    Hash64& add(std::string_view text) { return add(std::as_bytes(std::span(text.data(), text.size()))); }
    // A number or a packed record by its bytes.
    template <typename T>
    Hash64& addValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return add(std::as_bytes(std::span(&value, 1)));
    }
    [[nodiscard]] uint64_t value() const;

private:
    void mix(uint64_t word);

    uint64_t state_ = 0x27D4EB2F165667C5u;
    uint64_t pending_ = 0;  // the bytes of an incomplete word, low byte first
    unsigned pendingBytes_ = 0;
    uint64_t length_ = 0;
};
