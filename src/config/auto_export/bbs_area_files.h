#pragma once
// The BBS program's message area file, chosen by "BBS program": MESSAGES.RA (and MESSAGES.RDX), BOARDS.BBS
// (and CONFIG.BBS), MSGCFG.DAT, MBOARDS.DAT or MESSAGES.PB.
#include <vector>

#include "config/auto_export/export_input.h"

void writeBbsAreaFiles(const ExportInput& in, const std::vector<size_t>& folderOrder);
