#pragma once
// A hash of the slot positions of one ring bucket by key, so that testing a key does not
// scan the bucket. The ring itself stays the stored form; the index only points into it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class DupBucketIndex {
public:
    // Takes the memory for a ring of ringSize slots (may throw std::bad_alloc); empty.
    void reserve(size_t ringSize);
    // Indexes every slot of ring.
    void build(std::span<const uint32_t> ring);
    [[nodiscard]] bool contains(std::span<const uint32_t> ring, uint32_t key) const {
        return containsWhere(ring, key, [](uint32_t) { return true; });
    }
    // True when a slot holds key and match(its position) agrees. Slots of key 0 are only counted, so one of them
    // is enough without match.
    template <typename Match>
    [[nodiscard]] bool containsWhere(std::span<const uint32_t> ring, uint32_t key, Match match) const {
        if (key == 0) return zeroCount_ > 0;
        for (size_t i = home(key); slots_[i] != kFree; i = (i + 1) & mask_)
            if (ring[slots_[i]] == key && match(slots_[i])) return true;
        return false;
    }
    // Call after ring[position] got its value.
    void insert(std::span<const uint32_t> ring, uint32_t position);
    // Call before ring[position] changes.
    void erase(std::span<const uint32_t> ring, uint32_t position);

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    size_t home(uint32_t key) const;
    std::vector<uint32_t> slots_;  // ring positions, open addressing with linear probing
    size_t mask_ = 0;
    unsigned shift_ = 0;
    // 0 marks an empty ring slot, and a key of 0 matches it, so zeros are only counted.
    size_t zeroCount_ = 0;
};
