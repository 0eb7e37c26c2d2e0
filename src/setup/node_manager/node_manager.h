#pragma once
// The Node Manager: tolvo.nod in memory, sorted by address, edited one node at a time and
// written back whole when it is left; a deleted node leaves every export list of tolvo.ar at once.
#include <string>

#include "config/config_record.h"
#include "setup/ui/ui_context.h"

struct NodeManagerSetup {
    const ConfigRecord& cfg;
    std::string systemDir;
    unsigned maxExports;  // what tolvo.ar is written for
};

// True when tolvo.nod was saved.
bool runNodeManager(UiContext& ui, const NodeManagerSetup& setup);
