#pragma once
// Building the area and link tables from tolvo.ar, with the automatic disconnection of
// pass-through areas that only their uplink still feeds.
#include <cstdint>
#include <string>
#include <vector>

#include "tosser/areas/area_table.h"
#include "transport/packets/packet_reader.h"

class RecordFile;
struct ConfigRecord;
struct NodeRecord;

struct AreaDisconnection {
    uint16_t uplinkIndex = 0;  // index into ConfigRecord::uplinks
    std::string areaTag;
};

enum class AreaLoadStatus {
    ok,
    readFailed,          // "Bad or missing tolvo.ar"
    tooManyAreas,        // "More than %u areas listed in tolvo.ar"
    emptyTag,            // "One or more area tags are not defined. Please run Tolset."
    undefinedOriginAka,  // "One or more origin addresses are not defined"
    tooManyLinks,        // "Can't send mail to more than 1024 nodes in one run"
};

struct [[nodiscard]] AreaLoadResult {
    AreaLoadStatus status = AreaLoadStatus::ok;
    int warnings = 0;
    std::vector<AreaDisconnection> disconnected;  // in record order
};

// Reads every record of the open tolvo.ar into table (which is cleared first). Disconnected
// areas are written back and then deleted from the file. Nothing is fatal here: the status
// says what ended the load.
AreaLoadResult buildAreaTable(AreaTable& table, RecordFile& file, const ConfigRecord& config,
                              const NodeLookup& findNode, NodeRecord& fallbackNode);

// The end-of-run message of a status other than ok, and its exit code.
std::string areaLoadStatusText(AreaLoadStatus status);
int areaLoadExitCode(AreaLoadStatus status);
