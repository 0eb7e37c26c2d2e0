#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"

#pragma pack(push, 1)
// One record of tolvo.bde: an area tag met while tossing that no area is configured for.
struct BadEchoEntry {
    char tag[51];
    FtnAddress origin;  // zone 0: no verified sender to link the area to
    uint16_t akaIndex;
};
#pragma pack(pop)
static_assert(sizeof(BadEchoEntry) == 61);
static_assert(offsetof(BadEchoEntry, origin) == 51 && offsetof(BadEchoEntry, akaIndex) == 59);

inline constexpr size_t kBadEchoMaxEntries = 50;

struct BadEchoList {
    std::vector<BadEchoEntry> entries;
    bool changed = false;
};

// Reads at most 50 whole records; a missing file is an empty list.
BadEchoList readBadEchoList(const std::string& path);
// Adds the tag unless the list is full or already holds it (any case). True when added.
bool addBadEcho(BadEchoList& list, std::string_view tag, const FtnAddress& origin, uint16_t akaIndex);
// Replaces the file with the list (a new file, flushed, renamed over the old one).
[[nodiscard]] bool writeBadEchoList(const std::string& path, const BadEchoList& list);
