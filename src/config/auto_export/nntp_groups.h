#pragma once
#include "config/auto_export/export_input.h"

// The news server's groups file: "<tag> <group> <AKA> <JAM base>" for every listed JAM area, the base as a
// full path without extension; a Local area's tag marked with "$". Lines end in LF.
std::string nntpGroupsText(const ExportInput& in);
