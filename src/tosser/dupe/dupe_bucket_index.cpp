#include "tosser/dupe/dupe_bucket_index.h"

#include <algorithm>
#include <bit>

void DupBucketIndex::reserve(size_t ringSize) {
    // At most three quarters full, so probe runs stay short.
    const size_t capacity = std::bit_ceil(std::max<size_t>(ringSize + ringSize / 3 + 1, 2));
    slots_.assign(capacity, kFree);
    mask_ = capacity - 1;
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
    zeroCount_ = 0;
}

size_t DupBucketIndex::home(uint32_t key) const {
    // The keys of one bucket share their low byte, so the high bits of a product are used.
    return static_cast<size_t>((key * 0x9E3779B1u) >> shift_) & mask_;
}

void DupBucketIndex::build(std::span<const uint32_t> ring) {
    std::fill(slots_.begin(), slots_.end(), kFree);
    zeroCount_ = 0;
    for (size_t i = 0; i < ring.size(); ++i) insert(ring, static_cast<uint32_t>(i));
}

void DupBucketIndex::insert(std::span<const uint32_t> ring, uint32_t position) {
    const uint32_t key = ring[position];
    if (key == 0) {
        ++zeroCount_;
        return;
    }
    size_t i = home(key);
    while (slots_[i] != kFree) i = (i + 1) & mask_;
    slots_[i] = position;
}

void DupBucketIndex::erase(std::span<const uint32_t> ring, uint32_t position) {
    const uint32_t key = ring[position];
    if (key == 0) {
        if (zeroCount_ > 0) --zeroCount_;
        return;
    }
    size_t hole = home(key);
    while (slots_[hole] != position) {
        if (slots_[hole] == kFree) return;  // not indexed
        hole = (hole + 1) & mask_;
    }
    // Backward shift: move later members of the probe run into the hole when their home
    // does not lie cyclically between the hole and their slot.
    for (size_t next = (hole + 1) & mask_; slots_[next] != kFree; next = (next + 1) & mask_) {
        const size_t want = home(ring[slots_[next]]);
        const bool staysBehind = hole <= next ? (hole < want && want <= next) : (hole < want || want <= next);
        if (staysBehind) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = kFree;
}
