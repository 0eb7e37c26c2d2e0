#pragma once
// The items of " Import config ": each asks its questions and its source file, and reports in a message box.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "setup/ui/ui_context.h"

struct ImportMenuContext {
    std::string systemDir;
    ConfigRecord& config;               // the configuration in memory
    std::span<const uint8_t> defaults;  // the "AreaMgr defaults" record
    unsigned maxExportsOnDisk = 0;      // what tolvo.ar was written for; 0: as the configuration says
};

// "Max exports" of the records in tolvo.ar.
unsigned storedMaxExports(const ImportMenuContext& context);

// The import of that menu label; true when it changed the configuration in memory.
[[nodiscard]] bool runImportItem(UiContext& ui, ImportMenuContext& context, std::string_view label);
