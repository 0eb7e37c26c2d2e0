#pragma once
// Layout of tolvo32.dup: a 1280-byte header, then 256 ring buckets of 4K u32 keys each; and of its companion
// tolvo64.dup: a 64-byte header, then the 64-bit identity of every slot of tolvo32.dup in the same places.
#include <cstddef>
#include <cstdint>

#include "common/address/ftn_address.h"  // asserts the little-endian host

inline constexpr char kDupFileName[] = "tolvo32.dup";
inline constexpr char kDupFileIdent[] = "Tolvo Dup File rev. 1.0\x1A";
inline constexpr unsigned kDupBucketCount = 256;
inline constexpr unsigned kDupMinSizeK = 16;
// Keys per bucket for a size of K: 4K. The whole table takes K x 4096 bytes.
inline constexpr size_t dupRingSize(unsigned sizeK) { return size_t{4} * sizeK; }
inline constexpr size_t dupTableBytes(unsigned sizeK) { return size_t{4096} * sizeK; }

#pragma pack(push, 1)
struct DupFileHeader {
    char ident[24];  // kDupFileIdent, ending in 0x1A
    uint8_t reservedAt24[104];
    uint32_t bucketCount;    // 256
    uint32_t positionCount;  // 256
    uint32_t sizeK;          // the K the table was built with
    uint32_t fileSize;       // K x 4096 + 1280
    uint8_t reservedAt144[112];
    uint32_t writePosition[kDupBucketCount];  // next slot of each bucket, 0 to 4K - 1
};
#pragma pack(pop)

static_assert(sizeof(kDupFileIdent) - 1 == sizeof(DupFileHeader::ident));
static_assert(sizeof(DupFileHeader) == 1280);
static_assert(offsetof(DupFileHeader, bucketCount) == 128);
static_assert(offsetof(DupFileHeader, positionCount) == 132);
static_assert(offsetof(DupFileHeader, sizeK) == 136);
static_assert(offsetof(DupFileHeader, fileSize) == 140);
static_assert(offsetof(DupFileHeader, writePosition) == 256);

inline constexpr uint64_t dupFileSize(unsigned sizeK) { return dupTableBytes(sizeK) + sizeof(DupFileHeader); }

inline constexpr char kDupIdentityFileName[] = "tolvo64.dup";
inline constexpr char kDupIdentityIdent[] = "Tolvo Dup Identities rev. 1.0\x1A";
inline constexpr size_t dupIdentityTableBytes(unsigned sizeK) { return size_t{8192} * sizeK; }

#pragma pack(push, 1)
struct DupIdentityHeader {
    char ident[32];  // kDupIdentityIdent, zero-filled
    uint32_t sizeK;  // the K of the tolvo32.dup it belongs to
    uint32_t reservedAt36;
    uint64_t fileSize;     // K x 8192 + 64
    uint64_t keysDigest;   // Hash64 of the whole tolvo32.dup it belongs to
    uint64_t tableDigest;  // Hash64 of the identities behind this header
};
#pragma pack(pop)

static_assert(sizeof(kDupIdentityIdent) <= sizeof(DupIdentityHeader::ident));
static_assert(sizeof(DupIdentityHeader) == 64);
static_assert(offsetof(DupIdentityHeader, sizeK) == 32);
static_assert(offsetof(DupIdentityHeader, fileSize) == 40);
static_assert(offsetof(DupIdentityHeader, keysDigest) == 48);
static_assert(offsetof(DupIdentityHeader, tableDigest) == 56);

inline constexpr uint64_t dupIdentityFileSize(unsigned sizeK) {
    return dupIdentityTableBytes(sizeK) + sizeof(DupIdentityHeader);
}
