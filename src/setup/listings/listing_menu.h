#pragma once
// The listing items of " Import/export ": each asks for its destination file and writes its listing there.
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "setup/ui/ui_context.h"

struct ListingContext {
    std::string systemDir;
    const ConfigRecord& config;     // the configuration in memory
    unsigned maxExportsOnDisk = 0;  // what tolvo.ar was written for; 0: as the configuration says
};

// The listing of that menu label. Changes nothing but the file the user names.
void runListingItem(UiContext& ui, const ListingContext& context, std::string_view label);
