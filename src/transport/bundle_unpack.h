#pragma once
// Unpacking received mail bundles with the configured archivers.
#include <string>
#include <vector>

#include "tosser/inbound_bundles.h"

struct ConfigRecord;

// Unpacks one bundle. The archiver writes into a fresh private directory inside inbound;
// only plain files named *.pkt or *.bcl come up into inbound (renamed when the name is
// taken), everything else is removed. The bundle is deleted only when it produced at least
// one such file. Returns the names (in inbound) of the files it produced.
std::vector<std::string> unpackBundle(const ConfigRecord& cfg, const InboundBundle& entry);
