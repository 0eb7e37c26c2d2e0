#pragma once
// What the help window says of a tolvo.cfg setting in the text form: its table and key and what
// it takes, read from the same rows that --dump and --load use.
#include <string>
#include <vector>

#include "config/config_record.h"
#include "setup/ui/menu.h"

// Empty when the item edits no field of cfg that the text form names.
std::vector<std::string> textFormHelp(const ConfigRecord& cfg, const MenuItem& item);
