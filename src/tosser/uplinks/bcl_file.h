#pragma once
// BCL files: a binary list of the areas a system offers, a 350-byte header and entries up to the end of the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"
#include "platform/file_handle.h"

inline constexpr size_t kBclHeaderSize = 350;
inline constexpr size_t kBclEntryHeadSize = 10;
// A written entry holds at least its head, two NULs of empty texts and the end byte.
inline constexpr size_t kBclMinEntrySize = 13;
// Bounds a list read from a file that claims more than any uplink offers.
inline constexpr size_t kBclMaxEntries = 65536;

inline constexpr uint32_t kBclFullList = 1;
inline constexpr uint32_t kBclUpdate = 2;

inline constexpr uint32_t kBclReadOnly = 0x01;
inline constexpr uint32_t kBclPrivate = 0x02;
inline constexpr uint32_t kBclWritten = 0x08;
inline constexpr uint32_t kBclRemoved = 0x10;

#pragma pack(push, 1)
struct BclHeader {
    char signature[4];
    char software[31];
    char origin[51];
    uint32_t created;
    uint32_t listType;
    uint8_t reserved[256];
};
struct BclEntryHead {
    uint16_t length;
    uint32_t flags;
    uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(BclHeader) == kBclHeaderSize);
static_assert(offsetof(BclHeader, origin) == 35);
static_assert(offsetof(BclHeader, created) == 86);
static_assert(offsetof(BclHeader, listType) == 90);
static_assert(sizeof(BclEntryHead) == kBclEntryHeadSize);
static_assert(offsetof(BclEntryHead, flags) == 2);

struct BclEntry {
    uint32_t flags = 0;
    std::string tag;
    std::string description;
};

// An open BCL file, positioned after its header.
struct BclFile {
    File file;
    BclHeader header{};
    FtnAddress origin;
    std::string software;
};

enum class BclOpenFailure { cannotOpen, shortHeader, invalidHeader };

// Opens path read-only and exclusively; nothing when it cannot be opened, is shorter than the header or the header
// is not valid (signature, an origin of at least zone:net/node), which failure tells when given.
[[nodiscard]] std::optional<BclFile> openBclFile(const std::string& path, BclOpenFailure* failure = nullptr);
// The next entry; nothing at the end, at a short read, or at an entry that is malformed (shorter than 13 bytes,
// texts not ended within it), which ends the list.
[[nodiscard]] std::optional<BclEntry> readBclEntry(BclFile& bcl);
// All entries in file order (at most kBclMaxEntries); longestTag is raised to the longest tag read.
std::vector<BclEntry> readBclList(BclFile& bcl, size_t& longestTag);

std::string_view bclListTypeName(uint32_t listType);

// The bytes of a header and of one entry as this system writes them.
BclHeader makeBclHeader(std::string_view software, const FtnAddress& origin, uint32_t created, uint32_t listType);
std::string bclEntryBytes(const BclEntry& entry);
