#pragma once
// AutoExport: the area configuration written into the area files of the programs that share the message
// bases (Areas.BBS, the editor's area file, the mailer's folder file, the BBS program's area file, the news
// server's groups file). Each output is written only when its setting names a place, always whole, through a
// temporary renamed over the old file.
#include <string>
#include <vector>

#include "config/config_record.h"

// The messages of the outputs that could not be written (each skipped, the others still written); empty when
// every output that is set was written.
std::vector<std::string> autoExport(const ConfigRecord& cfg, const std::string& systemDir);
