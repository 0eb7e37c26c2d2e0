#pragma once
// Unpacking received mail bundles with the configured archivers.
#include <cstdint>
#include <string>
#include <vector>

struct ConfigRecord;

// A bundle found in "Incoming mail" by the toss command.
struct InboundBundle {
    std::string name;          // relative to the inbound directory
    int64_t modifiedTime = 0;  // seconds since 1970
    int64_t size = 0;
};

// Unpacks one bundle. The archiver writes into a fresh private directory inside inbound;
// only plain files named *.pkt or *.bcl come up into inbound (renamed when the name is
// taken), everything else is removed. The bundle is deleted only when it produced at least
// one such file. Returns the names (in inbound) of the files it produced.
std::vector<std::string> unpackBundle(const ConfigRecord& cfg, const InboundBundle& entry);
