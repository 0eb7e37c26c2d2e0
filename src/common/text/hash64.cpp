/*
 * Hashes a byte stream in 8-byte words: add collects and mixes them, and value finishes a copy.
 */
#include "common/text/hash64.h"

#include <bit>
#include <cstring>

namespace {
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;

// Every input bit reaches every output bit.
uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}
}  // namespace

static_assert(std::endian::native == std::endian::little, "words are read as the bytes give them");

void Hash64::mix(uint64_t word) {
    state_ ^= std::rotl(word * kPrime2, 31) * kPrime1;
    state_ = std::rotl(state_, 27) * kPrime1 + 0x85EBCA77C2B2AE63u;
}

Hash64& Hash64::add(std::span<const std::byte> bytes) {
    length_ += bytes.size();
    size_t i = 0;
    // Completes the word left over from the last call first, so that the word borders don't depend
    // on the split. After 3 bytes, a call with 10 uses 5 here and leaves 5 pending.
    while (pendingBytes_ != 0 && i < bytes.size()) {
        pending_ |= static_cast<uint64_t>(bytes[i++]) << (8 * pendingBytes_);
        if (++pendingBytes_ == 8) {
            mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        mix(word);
    }
    for (; i < bytes.size(); ++i) pending_ |= static_cast<uint64_t>(bytes[i]) << (8 * pendingBytes_++);
    return *this;
}

uint64_t Hash64::value() const {
    // Works on a copy, so more bytes can be added after a value was taken.
    Hash64 last = *this;
    // The length tells "ab" from "ab\0"; the pending bytes are padded with zeros.
    if (last.pendingBytes_ != 0) last.mix(last.pending_);
    return avalanche(last.state_ ^ length_);
}
