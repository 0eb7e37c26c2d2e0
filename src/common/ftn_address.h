#pragma once
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

#pragma pack(push, 1)
// zone 0 means "no address"; equality is all eight bytes.
struct FtnAddress {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;

    friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// One entry of the configuration's AKA list: an address and its fakenet (0 = none).
struct AkaEntry {
    FtnAddress address;
    uint16_t fakenet = 0;
};
#pragma pack(pop)

static_assert(sizeof(FtnAddress) == 8);
static_assert(sizeof(AkaEntry) == 10);

inline constexpr int kAkaCount = 32;
