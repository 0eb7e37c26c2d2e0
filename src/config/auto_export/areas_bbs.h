#pragma once
#include "config/auto_export/export_input.h"

// Areas.BBS: the sysop line, the creator line and one line per listed area with its exports.
std::string areasBbsText(const ExportInput& in);
// An export list's address as Areas.BBS writes it: only what differs from the address before.
std::string shortenedAddress(const FtnAddress& address, const FtnAddress& previous);
