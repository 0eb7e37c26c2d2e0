#pragma once
// The Area Manager: tolvo.ar one area at a time, sorted by name, with the group filter, search,
// browse, edit, copy, insert, delete, global changes, and the install of the areas the tosser
// found unconfigured (tolvo.bde).
#include <cstdint>
#include <span>
#include <string>

#include "config/config_record.h"
#include "setup/ui/ui_context.h"

enum class NewAreaInstall { offer, skip };

struct AreaManagerSetup {
    const ConfigRecord& cfg;
    std::span<uint8_t> defaults;  // the record of tolvo.ard, as edited in this run
    std::string systemDir;
    unsigned maxExports;  // what tolvo.ar is written for
    NewAreaInstall install = NewAreaInstall::skip;
};

// True when tolvo.ar was changed (and saved).
bool runAreaManager(UiContext& ui, const AreaManagerSetup& setup);
