#pragma once
// Everything the text configuration covers, as the stored bytes: tolvo.cfg, the records of
// tolvo.ar, tolvo.nod and tolvo.ard with their header times, and tolvo.pck.
#include <cstdint>
#include <optional>
#include <vector>

#include "config/config_record.h"
#include "config/records/pack_rules_file.h"

struct RecordFileImage {
    uint32_t creationTime = 0;  // 0: not known (a missing file); the load takes the present time
    uint32_t updateTime = 0;
    std::vector<uint8_t> headerBytes;  // the stored header when it is not the one this version writes
    std::vector<std::vector<uint8_t>> records;
};

struct ConfigSet {
    ConfigRecord config{};
    RecordFileImage areas;
    RecordFileImage nodes;
    std::optional<RecordFileImage> areaDefaults;  // tolvo.ard, when there is one
    std::optional<PackRulesFile> packRules;       // tolvo.pck, when there is one
};

// "Max exports" as the programs use it: below 64 counts as 64.
unsigned effectiveMaxExports(const ConfigRecord& config);
