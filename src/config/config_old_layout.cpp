/*
 * Converts the configuration record between its older and current field placement, driven by one
 * table of moves. upgradeOldLayout applies the table forwards inside the record itself;
 * oldLayoutCopy applies it backwards on a copy and returns the leading bytes. Because both read
 * the same rows, a changed row affects loading and saving alike.
 */
#include "config/config_old_layout.h"

#include <algorithm>
#include <cstring>

#include "config/config_bytes.h"

namespace {

constexpr std::size_t kOldBoardCount = 11;    // main address and AKA 1-10
constexpr std::size_t kOldAddressCount = 16;  // main address and AKA 1-15

// count elements of elemSize bytes, packed at oldOffset; stride apart from newOffset.
struct OldPlace {
    // Element i moves from oldOffset + i * elemSize to newOffset + i * newStride. In the first
    // row, address 3 goes from byte 46 + 30 = 76 to 30 bytes into akaList.
    std::size_t oldOffset;
    std::size_t count;
    std::size_t elemSize;
    std::size_t newOffset;
    std::size_t newStride;
};

// The old layout packed 4 flag bytes per board. With a stride of 8 they land in the first half of
// each new entry, and the second half is not touched.
constexpr std::size_t kSec = 8;  // stride of the flag entries of a security table

constexpr OldPlace kOldPlaces[] = {
    {46, kOldAddressCount, 10, offsetof(ConfigRecord, akaList), 10},
    {206, kOldBoardCount, 2, offsetof(ConfigRecord, netmailBoard), 2},
    {2131, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardOptions), 2},
    {2153, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardTplGroups), 1},
    {2164, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardTemplateSec.level), 2},
    {2186, kOldBoardCount, 4, offsetof(ConfigRecord, netBoardTemplateSec.entry), kSec},
    {2230, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardAttr2), 1},
    {2241, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardAliases), 1},
    {2252, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardGroup), 2},
    {2274, kOldBoardCount, 6, offsetof(ConfigRecord, netBoardAltGroups), 6},
    {2340, kOldBoardCount, 13, offsetof(ConfigRecord, netBoardQwkName), 13},
    {2483, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardMinAge), 2},
    {2505, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardDaysRcvd), 2},
    {2527, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardReplyStatus), 1},
    {2538, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardAttrEx), 2},
    {3271, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardMsgKinds), 1},
    {3282, kOldBoardCount, 1, offsetof(ConfigRecord, netBoardAttr), 1},
    {3293, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardReadSec.level), 2},
    {3315, kOldBoardCount, 4, offsetof(ConfigRecord, netBoardReadSec.entry), kSec},
    {3359, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardWriteSec.level), 2},
    {3381, kOldBoardCount, 4, offsetof(ConfigRecord, netBoardWriteSec.entry), kSec},
    {3425, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardSysopSec.level), 2},
    {3447, kOldBoardCount, 4, offsetof(ConfigRecord, netBoardSysopSec.entry), kSec},
    {3491, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardDaysOld), 2},
    {3513, kOldBoardCount, 2, offsetof(ConfigRecord, netBoardMsgs), 2},
    {3535, kOldBoardCount, 51, offsetof(ConfigRecord, netBoardComment), 51},
};

// Checks at compile time that each row ends within the old layout, so the truncated copy holds
// every old place in full. The last row ends at 3535 + 11 * 51 = 4096.
constexpr bool oldPlacesInsideOldLayout() {
    for (const OldPlace& p : kOldPlaces)
        if (p.oldOffset + p.count * p.elemSize > kOldLayoutMaxSize) return false;
    return true;
}
static_assert(oldPlacesInsideOldLayout());

}  // namespace

// Run this once per record: the old places are zeroed, so a second call would copy those zeros
// over the converted fields. The new fields must lie clear of the old places, since each row is
// cleared right after its copy.
void upgradeOldLayout(ConfigRecord& cfg) {
    std::span<std::byte> bytes = configBytes(cfg);
    for (const OldPlace& p : kOldPlaces) {
        for (std::size_t i = 0; i < p.count; ++i)
            std::memcpy(&bytes[p.newOffset + i * p.newStride], &bytes[p.oldOffset + i * p.elemSize], p.elemSize);
        std::memset(&bytes[p.oldOffset], 0, p.count * p.elemSize);
    }
    std::memset(cfg.aeOldCfgPath, 0, sizeof cfg.aeOldCfgPath);
}

std::vector<std::byte> oldLayoutCopy(const ConfigRecord& cfg) {
    ConfigRecord copy = cfg;
    // The old layout holds addresses 0 to 15 only, so an uplink using a higher one falls back to
    // the main address, 0. The caller's record keeps its own value.
    for (UplinkEntry& u : copy.uplinks)
        if (u.originAka >= kOldAddressCount) u.originAka = 0;
    std::span<std::byte> bytes = configBytes(copy);
    // Only the first 11 boards and 16 addresses have an old place; settings beyond those counts
    // are not carried into it.
    for (const OldPlace& p : kOldPlaces)
        for (std::size_t i = 0; i < p.count; ++i)
            std::memcpy(&bytes[p.oldOffset + i * p.elemSize], &bytes[p.newOffset + i * p.newStride], p.elemSize);
    return {bytes.begin(), bytes.begin() + kOldLayoutMaxSize};
}
