#pragma once
// tolvo.pck: the Pack Manager's netmail routing rules, 128 entries of 64 bytes, each a
// NUL-terminated rule text; the list ends at the first entry that starts with a NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view kPackRulesFileName = "tolvo.pck";
inline constexpr int kPackRuleCount = 128;
inline constexpr std::size_t kPackRuleSize = 64;
inline constexpr std::size_t kPackRulesFileSize = 8192;
// The setup program reads shorter files (the older 64-entry list) without complaint.
inline constexpr std::size_t kPackRulesMinReadSize = 4096;

#pragma pack(push, 1)
struct PackRuleEntry {
    char text[kPackRuleSize];
};

struct PackRulesFile {
    PackRuleEntry rules[kPackRuleCount];
};
#pragma pack(pop)

static_assert(sizeof(PackRuleEntry) == 64);
static_assert(sizeof(PackRulesFile) == kPackRulesFileSize);
static_assert(offsetof(PackRulesFile, rules) == 0);

// Entries before the first empty one.
int packRulesInUse(const PackRulesFile& file);
