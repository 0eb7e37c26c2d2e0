#pragma once
// The nine configuration listings as the text of their files (line feeds; the file adds the CRs).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"

struct ListingInput {
    const ConfigRecord& config;
    std::vector<std::vector<uint8_t>> areas;  // tolvo.ar in file order
    unsigned maxExports = kMinExportsLimit;
    std::vector<NodeRecord> nodes;                      // tolvo.nod in file order
    std::optional<std::vector<std::string>> packRules;  // tolvo.pck's entries; none when it cannot be opened
    std::string version;                                // versionLong
    std::string started;                                // ctime text of the start, with its line feed
};

std::string listAreaConfig(const ListingInput& in);
std::string listNodeConfig(const ListingInput& in);
std::string listPackConfig(const ListingInput& in);  // empty when tolvo.pck cannot be opened
std::string listGroups(const ListingInput& in);
std::string listMember(const ListingInput& in, const FtnAddress& node);
std::string listHudsonBoards(const ListingInput& in);
std::string listJamBoards(const ListingInput& in);
std::string listPassThroughAreas(const ListingInput& in);
std::string listGeneralInfo(const ListingInput& in);

// The pieces the listings share.
std::string listingHeader(const ListingInput& in, const std::string& title, const std::string& trailer);
const AreaRecord& areaOf(const std::vector<uint8_t>& record);
// "A" plus the highest group bit, "@" without any.
char groupLetter(uint32_t groupMask);
// R read-only, W write-only, L locked, else a blank.
char exportFlagChar(uint16_t flags);
std::string dashes(size_t n);
